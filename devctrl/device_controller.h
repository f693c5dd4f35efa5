#pragma once
// A device controller: the object that carries the wall engine's switch and release requests to one
// switching device (matrix, decollator, processor). Controllers are made by controller plug-ins; the
// controller manager keeps one per device.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/lorq_resource.h"
#include "core/result_pair.h"

// The routes of one device: input port number -> the output port numbers it is to reach.
using SWITCH_ROUTES = std::map<std::int32_t, std::set<std::int32_t>>;
// A window's switch (or release) request: device OID -> that device's routes.
using DEVICE_SWITCH_MAP = std::map<std::string, SWITCH_ROUTES>;

// The operations keep their slot order; the reserved slots are called by nothing.
class CDeviceController {
 public:
  virtual ~CDeviceController() = default;
  // The model whose matrix script the controller runs; empty when it has none.
  virtual std::string GetModel() = 0;
  // Binds the controller to the device's resource record (again after every change of the device).
  virtual RESULT_PAIR Attach(const LORQ_RESOURCE_PTR& resource) = 0;
  // Replaces the matrix script (narrow text in the legacy code page).
  virtual RESULT_PAIR SetScript(const std::string& script) = 0;
  virtual RESULT_PAIR Reserved3(std::uint32_t) = 0;
  // Switches the routes. context is passed through from the wall engine. *delayMs (may be null) receives
  // the milliseconds the caller should wait afterwards; it is left alone when the controller has none.
  virtual RESULT_PAIR Switch(const SWITCH_ROUTES& routes, std::uint32_t context, std::uint32_t* delayMs) = 0;
  virtual RESULT_PAIR Release(const SWITCH_ROUTES& routes, std::uint32_t context) = 0;
  virtual RESULT_PAIR Reserved6(std::uint32_t) = 0;
  virtual RESULT_PAIR Reserved7(std::uint32_t) = 0;
  virtual RESULT_PAIR Reserved8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) = 0;
  virtual RESULT_PAIR Reserved9(std::uint32_t, std::uint32_t, std::uint32_t) = 0;
  virtual RESULT_PAIR Reserved10(std::uint32_t, std::uint32_t) = 0;
};
