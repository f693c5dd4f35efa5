// The request parser: a window request text (as UTF-8 after decoding, and as the raw payload bytes), read
// into per-wall requests, written back and read again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/window_xml.h"
#include "server/net_frame.h"
#include "server/req_xml.h"

namespace {
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void RoundTrip(std::string_view text) {
  std::vector<WALL_WND_REQUEST> requests;
  if (!ParseWndRequestXml("record", text, requests)) {
    Check(requests.empty());
    return;
  }
  XML_ARCHIVE document("VResource");
  XmlWriteWindowRefList(document, MakeXmlField("record", std::as_const(requests)));
  std::vector<WALL_WND_REQUEST> again;
  Check(ParseWndRequestXml("record", XmlArchiveToText(document), again));
  Check(again.size() == requests.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  RoundTrip(raw);
  std::size_t units = 0;
  RoundTrip(DecodePayload(std::span<const std::uint8_t>(data, size), units));
  std::vector<OID_VALUE> pairs;
  LoadXmlFromText("list", raw, pairs);
  return 0;
}
