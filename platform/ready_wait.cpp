/*
 * Polls in slices of at most kStopLook, so that a stop set during a long wait is seen between two
 * slices.
 */
#include "platform/ready_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/device_action.h"
#include "platform/stop_latch.h"

namespace platform {

READY_WAIT WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  const StopLatch& stop = DeviceStop();
  for (;;) {
    if (stop.IsSet()) return READY_WAIT::kStopped;
    const auto left = LeftUntil(deadline);
    const auto slice = std::min(left, kStopLook);
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(slice.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return READY_WAIT::kFailed;
    if (n > 0) {
      if (p.revents & POLLNVAL) {
        errno = EBADF;
        return READY_WAIT::kFailed;
      }
      return READY_WAIT::kReady;
    }
    // The slice was all that was left: 100 ms go as 40, 40 and 20. A deadline already past still
    // gets one poll of 0 ms.
    if (left <= slice) return stop.IsSet() ? READY_WAIT::kStopped : READY_WAIT::kTimeout;
  }
}

}  // namespace platform
