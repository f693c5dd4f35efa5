#pragma once
// How a simulator cuts the bytes a device receives into the frames (or commands) it records, however the
// line or connection delivers them.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace sim {

// Where the next frame starts in the bytes received and not yet cut: skip bytes of garbage, then a frame
// of length bytes (0: wait for more).
struct FRAME_CUT {
  std::size_t skip = 0;
  std::size_t length = 0;
};
using FrameFinder = std::function<FRAME_CUT(std::span<const std::uint8_t> pending)>;
// Frames of a fixed length.
FrameFinder FixedLengthFrames(std::size_t length);
// Frames that end with the byte last (a command's terminator), that byte included.
FrameFinder FramesEndingWith(std::uint8_t last);

// Cuts bytes into frames as they come: bytes the finder skips are dropped, and a frame's start waits for
// the bytes that complete it.
class FrameCutter {
 public:
  explicit FrameCutter(FrameFinder finder) : finder_(std::move(finder)) {}
  // The frames that the bytes complete, in order.
  std::vector<std::vector<std::uint8_t>> Add(std::span<const std::uint8_t> bytes);
  // The bytes received that no frame has completed yet, taken away.
  std::vector<std::uint8_t> TakeRest();
  bool HasRest() const { return !pending_.empty(); }
  void Clear() { pending_.clear(); }

 private:
  FrameFinder finder_;
  std::vector<std::uint8_t> pending_;
};

}  // namespace sim
