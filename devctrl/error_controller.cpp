/*
 * Attach stores the device's OID, and Switch passes it to the processor manager as the processor's
 * name with each route.
 */
#include "devctrl/error_controller.h"

#include "devctrl/processor_mgr.h"

RESULT_PAIR CQueltEPController::Attach(const LORQ_RESOURCE_PTR& resource) {
  std::lock_guard lock(lock_);
  oid_ = resource ? resource->oid : std::string();
  return kDone;
}

RESULT_PAIR CQueltEPController::Switch(const SWITCH_ROUTES& routes, std::uint32_t, std::uint32_t*) {
  // A copy, so the lock is not held during the switching calls.
  const std::string name = Oid();
  for (const auto& [input, outputs] : routes) {
    RESULT_ITEM scratch;
    processors_.SwitchChannel(name, input, outputs, scratch);
  }
  return kDone;
}

std::string CQueltEPController::Oid() const {
  std::lock_guard lock(lock_);
  return oid_;
}
