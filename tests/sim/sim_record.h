#pragma once
// What the device simulators record: every frame (serial), chunk (TCP) or datagram (UDP) with the time it
// arrived, and waits for them with a deadline.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace sim {

using Clock = std::chrono::steady_clock;

struct SIM_FRAME {
  Clock::time_point time;
  std::vector<std::uint8_t> bytes;
  std::size_t connection = 0;  // TCP: which accepted connection (0 for the first); else 0
};

// A thread-safe record of frames that a test can wait on.
class FrameLog {
 public:
  void Add(SIM_FRAME frame);
  std::vector<SIM_FRAME> Frames() const;
  // Every byte of every frame, in order of arrival.
  std::vector<std::uint8_t> Bytes() const;
  // The same as text: a matrix's commands as one stream, however the reads cut them.
  std::string Text() const;
  // True as soon as at least count frames (bytes) are recorded; false when within passes first.
  bool WaitForFrames(std::size_t count, std::chrono::milliseconds within) const;
  bool WaitForBytes(std::size_t count, std::chrono::milliseconds within) const;
  // Hands every frame recorded from now on to the follower as well, on the thread that records it; an
  // empty one stops it. Following does not change what is recorded.
  void Follow(std::function<void(const SIM_FRAME&)> follower) const;
  // Forgets every frame recorded so far, keeping the memory that held them (a benchmark's iterations).
  void Clear();

 private:
  mutable std::mutex followerMutex_;
  mutable std::function<void(const SIM_FRAME&)> follower_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<SIM_FRAME> frames_;
  std::size_t byteCount_ = 0;
};

inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace sim
