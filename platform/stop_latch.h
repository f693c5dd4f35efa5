#pragma once
// The end of the program as a latch: once set it stays set, and every pause waiting on it ends at once, so
// that pacing between device commands never keeps shut-down waiting. Set is safe in a signal handler;
// pauses may wait on any thread. It holds no descriptor. A latch may follow another (the program's): it is then
// set as soon as either is, so that a part of the program that is stopped on its own (a plan's runner) also
// stops with the program, without the other's setter, a signal handler, knowing of it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace platform {

class StopLatch {
 public:
  StopLatch() = default;
  // Set whenever outer is as well; outer outlives this latch.
  explicit StopLatch(const StopLatch* outer) : outer_(outer) {}
  StopLatch(const StopLatch&) = delete;
  StopLatch& operator=(const StopLatch&) = delete;

  // Async-signal-safe.
  void Set() noexcept;
  bool IsSet() const noexcept { return set_.load() != 0 || (outer_ && outer_->IsSet()); }
  // Waits for the duration; false when the latch is set before the wait or while it lasts: at once, or within
  // a few tens of milliseconds when it is the latch it follows that is set.
  bool Pause(std::chrono::steady_clock::duration duration) const;

 private:
  // The futex word that pauses wait on: 0, then 1 for good.
  mutable std::atomic<std::uint32_t> set_{0};
  const StopLatch* const outer_ = nullptr;
};

// The program's own: set when it is told to end.
StopLatch& ProgramStop();
// The same, for holders that share a latch: it lives as long as the program, held without an owner.
std::shared_ptr<const StopLatch> SharedProgramStop();

}  // namespace platform
