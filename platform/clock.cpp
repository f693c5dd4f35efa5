/*
 * Reads the steady clock, which never goes back, in whole milliseconds, fractions dropped.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {
std::uint64_t MonotonicMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace platform
