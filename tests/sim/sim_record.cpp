/*
 * Keeps the recorded frames and a running byte total, both under one mutex, while a second mutex
 * guards the follower. Add hands a frame to the follower first, then stores it and wakes the
 * waiters, so a follower sees a frame before any wait can count it.
 */
#include "sim/sim_record.h"

namespace sim {

void FrameLog::Add(SIM_FRAME frame) {
  {
    // Held during the call, so Follow returns only when no follower is running; a follower that
    // called Follow itself would deadlock.
    std::lock_guard lock(followerMutex_);
    if (follower_) follower_(frame);
  }
  {
    std::lock_guard lock(mutex_);
    byteCount_ += frame.bytes.size();
    frames_.push_back(std::move(frame));
  }
  changed_.notify_all();
}

std::vector<SIM_FRAME> FrameLog::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::vector<std::uint8_t> FrameLog::Bytes() const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint8_t> bytes;
  for (const auto& frame : frames_) bytes.insert(bytes.end(), frame.bytes.begin(), frame.bytes.end());
  return bytes;
}

std::string FrameLog::Text() const {
  const std::vector<std::uint8_t> bytes = Bytes();
  return {bytes.begin(), bytes.end()};
}

bool FrameLog::WaitForFrames(std::size_t count, std::chrono::milliseconds within) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, within, [&] { return frames_.size() >= count; });
}

bool FrameLog::WaitForBytes(std::size_t count, std::chrono::milliseconds within) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, within, [&] { return byteCount_ >= count; });
}

void FrameLog::Clear() {
  std::lock_guard lock(mutex_);
  frames_.clear();
  byteCount_ = 0;
}

void FrameLog::Follow(std::function<void(const SIM_FRAME&)> follower) const {
  std::lock_guard lock(followerMutex_);
  follower_ = std::move(follower);
}

}  // namespace sim
