/*
 * Picks one of two framings by the first pending byte, then waits, skips one byte or cuts a whole
 * frame.
 */
#include "sim/lcd08_frame_finder.h"

#include <algorithm>

#include "unitproto/lcd08_frames.h"

namespace sim {
namespace {

constexpr FRAME_CUT kSkipOne{1, 0};
constexpr FRAME_CUT kWaitForMore{0, 0};

FRAME_CUT FindLcd08Frame(std::span<const std::uint8_t> pending) {
  if (pending.empty()) return kWaitForMore;
  if (pending[0] == lcd08_frame::kDelimiter) {
    if (pending.size() < lcd08_frame::kSize) return kWaitForMore;
    // Dropping one byte, not the whole span, keeps a real frame that begins inside it.
    return pending[lcd08_frame::kSize - 1] == lcd08_frame::kDelimiter ? FRAME_CUT{0, lcd08_frame::kSize} : kSkipOne;
  }
  const std::span<const std::uint8_t> lead(lcd08_frame::kSubtitleLead);
  const std::size_t seen = std::min(pending.size(), lead.size());
  // Compares just the bytes at hand: FF 0E matches so far and waits, FF 0F loses its FF at once.
  if (!std::equal(lead.begin(), lead.begin() + static_cast<std::ptrdiff_t>(seen), pending.begin())) return kSkipOne;
  return pending.size() < lcd08_frame::kSubtitleFrameSize ? kWaitForMore
                                                          : FRAME_CUT{0, lcd08_frame::kSubtitleFrameSize};
}

}  // namespace

FrameFinder Lcd08Frames() { return FindLcd08Frame; }

}  // namespace sim
