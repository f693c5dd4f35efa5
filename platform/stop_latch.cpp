#include "platform/stop_latch.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>

namespace platform {
namespace {
using Clock = std::chrono::steady_clock;

// How late a pause sees the latch it follows set: that one wakes only its own waiters.
constexpr std::chrono::milliseconds kOuterLook{20};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free && sizeof(std::atomic<std::uint32_t>) == 4,
              "the latch's word is a futex, set in signal handlers");

std::uint32_t* FutexWord(std::atomic<std::uint32_t>& word) { return reinterpret_cast<std::uint32_t*>(&word); }
}  // namespace

void StopLatch::Set() noexcept {
  set_.store(1);
  ::syscall(SYS_futex, FutexWord(set_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

bool StopLatch::Pause(Clock::duration duration) const {
  const Clock::time_point end = Clock::now() + duration;
  // A wait ends when woken, when its time is up, on a signal, or at once when the word is no longer 0; each
  // goes round again to look.
  for (Clock::duration left = duration; !IsSet(); left = end - Clock::now()) {
    if (left <= Clock::duration::zero()) return true;
    if (outer_) left = std::min<Clock::duration>(left, kOuterLook);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    ::syscall(SYS_futex, FutexWord(set_), FUTEX_WAIT_PRIVATE, 0, &timeout, nullptr, 0);
  }
  return false;
}

StopLatch& ProgramStop() {
  static StopLatch stop;
  return stop;
}

std::shared_ptr<const StopLatch> SharedProgramStop() {
  return std::shared_ptr<const StopLatch>(std::shared_ptr<void>(), &ProgramStop());
}

}  // namespace platform
