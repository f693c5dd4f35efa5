#pragma once
// The end of the program as a latch: once set it stays set, and every pause waiting on it ends at once, so
// that pacing between device commands never keeps shut-down waiting. Set is safe in a signal handler;
// pauses may wait on any thread.
#include <atomic>
#include <chrono>

#include "platform/file_descriptor.h"

namespace platform {

class StopLatch {
 public:
  StopLatch();
  StopLatch(const StopLatch&) = delete;
  StopLatch& operator=(const StopLatch&) = delete;

  // Async-signal-safe.
  void Set() noexcept;
  bool IsSet() const noexcept { return set_.load(); }
  // Waits for the duration; false, at once, when the latch is set before the wait or while it lasts.
  bool Pause(std::chrono::steady_clock::duration duration) const;

 private:
  std::atomic<bool> set_{false};
  // Readable once set; without one (no descriptor to be had) a pause looks at the flag every few
  // milliseconds.
  FileDescriptor wake_;
};

// The program's own: set when it is told to end.
StopLatch& ProgramStop();

}  // namespace platform
