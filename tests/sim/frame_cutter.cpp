/*
 * Cuts a byte stream into frames with a pluggable finder, and supplies two finders, neither of
 * which skips bytes. Add appends to pending_ and asks the finder again after each cut, so one call
 * may return no frame or several. What is left stays for the next Add or for TakeRest.
 */
#include "sim/frame_cutter.h"

#include <algorithm>

namespace sim {

FrameFinder FixedLengthFrames(std::size_t length) {
  return [length](std::span<const std::uint8_t> pending) {
    return FRAME_CUT{0, pending.size() >= length ? length : 0};
  };
}

FrameFinder FramesEndingWith(std::uint8_t last) {
  return [last](std::span<const std::uint8_t> pending) {
    const auto end = std::find(pending.begin(), pending.end(), last);
    // With last '\r', pending "AB\rC" gives length 3 and leaves "C".
    return FRAME_CUT{0, end == pending.end() ? 0 : static_cast<std::size_t>(end - pending.begin()) + 1};
  };
}

std::vector<std::vector<std::uint8_t>> FrameCutter::Add(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::vector<std::vector<std::uint8_t>> frames;
  for (;;) {
    const FRAME_CUT cut = finder_(pending_);
    const std::size_t skip = std::min(cut.skip, pending_.size());
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(skip));
    // Dropping garbage made progress, so the finder looks again; without progress the loop must
    // break or it would never end.
    if (cut.length == 0 && skip > 0) continue;
    if (cut.length == 0 || cut.length > pending_.size()) break;
    const auto end = pending_.begin() + static_cast<std::ptrdiff_t>(cut.length);
    frames.emplace_back(pending_.begin(), end);
    pending_.erase(pending_.begin(), end);
  }
  return frames;
}

std::vector<std::uint8_t> FrameCutter::TakeRest() {
  std::vector<std::uint8_t> rest;
  rest.swap(pending_);
  return rest;
}

}  // namespace sim
