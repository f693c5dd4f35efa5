#pragma once
// The device-controller manager of the device layer (matrices and decollators) as the wall engine calls it.
#include <cstdint>
#include <map>
#include <set>
#include <string>

// Which outputs each device connects to (or disconnects from) which inputs: device name -> input -> outputs.
using DEVICE_SWITCH_MAP = std::map<std::string, std::map<std::int32_t, std::set<std::int32_t>>>;

class IDeviceControllerMgr {
 public:
  virtual ~IDeviceControllerMgr() = default;
  // Asks each device's controller to switch; the largest delay in milliseconds that any controller
  // reported (0 when none).
  virtual std::int32_t Switch(const DEVICE_SWITCH_MAP& requests) = 0;
  // Asks each device's controller to release the switching.
  virtual void Release(const DEVICE_SWITCH_MAP& requests) = 0;
};
