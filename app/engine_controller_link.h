#pragma once
// The device-controller manager as the window engine calls it.
#include "devctrl/device_controller_mgr.h"
#include "wall/device_controller_mgr.h"

class CEngineControllerLink : public IDeviceControllerMgr {
 public:
  explicit CEngineControllerLink(CDeviceControllerMgr& manager) : manager_(manager) {}
  // The manager logs a controller's failure itself; the engine only needs the delay it must wait.
  std::int32_t Switch(const DEVICE_SWITCH_MAP& requests) override;
  void Release(const DEVICE_SWITCH_MAP& requests) override;
  void Reach(const DEVICE_SWITCH_MAP& requests) override { manager_.Reach(requests); }

 private:
  CDeviceControllerMgr& manager_;
};
