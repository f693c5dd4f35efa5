// The entries of the built-in controller plug-in.
#include <memory>

#include "devctrl/default_controller.h"
#include "devctrl/devctrl_host.h"
#include "platform/dynamic_library.h"
#include "server/debug_log.h"

namespace {
using CreateDebugLogFn = CDebugLog* (*)();
using IsOffLineDebugFn = bool (*)();
}  // namespace

bool DevCtrlInit() {
  // The host's exports, looked up in the program itself; a missing one leaves its stand-in.
  const platform::DynamicLibrary self{std::filesystem::path()};
  DEVCTRL_HOST host = *DevCtrlHost();
  host.log.reset();
  if (const auto create = self.Function<CreateDebugLogFn>("CreateDebugLog")) host.log.reset(create());
  host.isOffline = nullptr;
  if (const auto offline = self.Function<IsOffLineDebugFn>("IsOffLineDebug")) host.isOffline = offline;
  SetDevCtrlHost(std::move(host));
  return true;
}

CDeviceController* DevCtrlCreate(const LORQ_RESOURCE_PTR* resource) {
  auto controller = std::make_unique<CDefaultController>();
  if (resource) controller->Attach(*resource);
  return controller.release();
}

void DevCtrlUninit() {
  DEVCTRL_HOST host = *DevCtrlHost();
  host.log.reset();
  SetDevCtrlHost(std::move(host));
}
