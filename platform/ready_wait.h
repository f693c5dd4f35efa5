#pragma once
// Waiting for a device's descriptor (a serial line, a socket) to be ready: the wait ends at its deadline or,
// within a few tens of milliseconds, at the stop of this thread's device waits (platform/device_action.h), so
// that no device holds the program's end.
#include <chrono>

namespace platform {

enum class READY_WAIT {
  kReady,    // ready for the events, or hung up or failed: the read or write that follows tells which
  kTimeout,  // the deadline passed first
  kStopped,  // the stop was asked for
  kFailed,   // the wait itself failed; errno holds why
};

// How late a stop may be seen: a wait for a device looks at it between slices of this length.
inline constexpr std::chrono::milliseconds kStopLook{40};

// What is left until the deadline, in whole milliseconds rounded up, for calls that take a time-out; zero once
// it has passed.
inline std::chrono::milliseconds LeftUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left > std::chrono::milliseconds::zero() ? left : std::chrono::milliseconds::zero();
}

// events as poll() takes them (POLLIN, POLLOUT).
READY_WAIT WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline);

}  // namespace platform
