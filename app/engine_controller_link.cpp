/*
 * Passes the window engine's switch and release requests to the controller manager and returns the
 * switching delay as a signed number.
 */
#include "app/engine_controller_link.h"

#include <algorithm>
#include <limits>

std::int32_t CEngineControllerLink::Switch(const DEVICE_SWITCH_MAP& requests) {
  std::uint32_t delayMs = 0;
  manager_.Switch(requests, 0, &delayMs);
  // The cap comes before the cast, so a delay of 3000000000 becomes 2147483647 and not a negative
  // number.
  return static_cast<std::int32_t>(std::min<std::uint32_t>(delayMs, std::numeric_limits<std::int32_t>::max()));
}

void CEngineControllerLink::Release(const DEVICE_SWITCH_MAP& requests) { manager_.Release(requests, 0); }
