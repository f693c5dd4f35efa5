/*
 * Keeps two process-wide service pointers in atomics and hands out references that can be used at
 * any time. While a pointer is null, the getter answers with a static default object, so callers
 * need no null test.
 */
#include "spath/device_services.h"

#include <atomic>

namespace {

class NoProcessors : public ISPathProcessorMgr {
 public:
  RESULT_PAIR AddProcessor(const std::string&, const std::string&, const std::string&) override {
    return {0x1001, result_module::kServer};
  }
  void RemoveProcessor(const std::string&) override {}
  std::int32_t GetChannelCounts(const std::string&, std::int32_t) override { return 1; }
};

class NoUnits : public ISPathCubeLibrary {
 public:
  std::int32_t GetCubeResolutionInfo(const std::string&, std::int32_t, std::uint8_t) override { return 1; }
};

NoProcessors noProcessors;
NoUnits noUnits;
std::atomic<ISPathProcessorMgr*> processorMgr{nullptr};
std::atomic<ISPathCubeLibrary*> cubeLibrary{nullptr};

}  // namespace

void SetSPathProcessorMgr(ISPathProcessorMgr* manager) { processorMgr = manager; }
void SetSPathCubeLibrary(ISPathCubeLibrary* library) { cubeLibrary = library; }

ISPathProcessorMgr& SPathProcessorMgr() {
  // One load into a local: testing and dereferencing the atomic separately could meet null in
  // between.
  ISPathProcessorMgr* manager = processorMgr;
  return manager ? *manager : noProcessors;
}

ISPathCubeLibrary& SPathCubeLibrary() {
  ISPathCubeLibrary* library = cubeLibrary;
  return library ? *library : noUnits;
}
