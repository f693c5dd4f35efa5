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
  // Tells the controllers of the devices that the operator action under way is about to switch or release them:
  // what they wait for first (a connect) is begun for all of them together, without waiting, so that devices that
  // do not answer hold the action once, not one after another.
  virtual void Reach(const DEVICE_SWITCH_MAP& /*requests*/) {}
};
