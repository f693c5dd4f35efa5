// A preview module for the preview wall's tests: it counts its calls and names each stream by its first
// source. Built twice: one that starts, one whose initialisation refuses.
#include <cstdint>
#include <map>
#include <string>

#include "core/window_records.h"

namespace {
std::map<std::string, int>& Counts() {
  static std::map<std::string, int> counts;
  return counts;
}
}  // namespace

extern "C" {
int DllInitOstrawel(int) {
  ++Counts()["init"];
  return OSTRAWEL_INIT_RESULT;
}
void DllUnInitOstrawel() { ++Counts()["uninit"]; }
std::uint64_t DllStartPreview(const SPATH_ROAD_LIST* roads, std::string* locator) {
  ++Counts()["start"];
  *locator = "rtsp://127.0.0.1:8554/" + (roads->empty() ? std::string() : roads->front().src.oid);
  return std::uint64_t{0x10001} << 32;
}
void DllStopPreview(const std::string*) { ++Counts()["stop"]; }
int OstrawelStubCount(const char* name) { return Counts()[name]; }
}
