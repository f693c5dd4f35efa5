/*
 * Gives the signal-path code its processors and cube library by forwarding to the two device
 * managers. The object registers itself for both roles when built and withdraws when destroyed,
 * without checking who is registered by then, so keep one at a time and let it outlive the path
 * work.
 */
#include "app/spath_device_links.h"

#include "devctrl/cube_sdk_dll.h"
#include "devctrl/processor_mgr.h"

CSPathDeviceLinks::CSPathDeviceLinks(CProcessorMgr& processors, CCubeSDKDll& cubeSdk)
    : processors_(processors), cubeSdk_(cubeSdk) {
  SetSPathProcessorMgr(this);
  SetSPathCubeLibrary(this);
}

CSPathDeviceLinks::~CSPathDeviceLinks() {
  SetSPathCubeLibrary(nullptr);
  SetSPathProcessorMgr(nullptr);
}

RESULT_PAIR CSPathDeviceLinks::AddProcessor(const std::string& model, const std::string& name,
                                            const std::string& control) {
  return processors_.AddProcessor(model, name, control);
}

void CSPathDeviceLinks::RemoveProcessor(const std::string& name) { processors_.RemoveProcessor(name); }

std::int32_t CSPathDeviceLinks::GetChannelCounts(const std::string& name, std::int32_t port) {
  return processors_.GetChannelCounts(name, port);
}

std::int32_t CSPathDeviceLinks::GetCubeResolutionInfo(const std::string& unit, std::int32_t flag,
                                                      std::uint8_t channel) {
  // Starts at 1, the answer if the library leaves the count alone. Flags 1 and 2 both pass as
  // true.
  std::uint8_t linkCount = 1;
  cubeSdk_.GetCubeResolutionInfo(unit, channel, flag != 0, linkCount);
  return linkCount;
}
