#include "platform/stop_latch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>

namespace platform {
namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kFlagLookEvery = std::chrono::milliseconds(10);
static_assert(std::atomic<bool>::is_always_lock_free, "Set runs in signal handlers");
}  // namespace

StopLatch::StopLatch() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void StopLatch::Set() noexcept {
  set_.store(true);
  if (wake_.get() < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
}

bool StopLatch::Pause(Clock::duration duration) const {
  const Clock::time_point end = Clock::now() + duration;
  // The event is never read: once set it stays readable and ends every later pause too.
  for (Clock::duration left = duration; !IsSet(); left = end - Clock::now()) {
    if (left <= Clock::duration::zero()) return true;
    if (wake_.get() < 0) {
      std::this_thread::sleep_for(std::min<Clock::duration>(left, kFlagLookEvery));
      continue;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    pollfd wake{wake_.get(), POLLIN, 0};
    if (::ppoll(&wake, 1, &timeout, nullptr) > 0) return false;
  }
  return false;
}

StopLatch& ProgramStop() {
  static StopLatch stop;
  return stop;
}

}  // namespace platform
