/*
 * Encodes the 08LCD byte sequences: unit address bytes, 6-byte setting frames, input codes and the
 * subtitle series. The functions keep no state, and those that can refuse their input return
 * nullopt.
 */
#include "unitproto/lcd08_frames.h"

#include "platform/text.h"

namespace {
constexpr std::uint8_t kSubtitlePadding = 0xFF;
constexpr std::size_t kSubtitleChunk = 10;
}  // namespace

// Row 0, column 2 gives 0x31. A row above 14 would spill into the column half.
std::uint8_t Lcd08AddressByte(std::int32_t row, std::int32_t column) {
  return static_cast<std::uint8_t>(((column + 1) << 4) | (row + 1));
}

LCD08_FRAME BuildLcd08Frame(std::uint8_t a, std::uint8_t b, std::uint8_t command, std::uint8_t parameter) {
  return {lcd08_frame::kDelimiter, a, b, command, parameter, lcd08_frame::kDelimiter};
}

LCD08_FRAME BuildLcd08Frame(std::uint8_t a, std::uint8_t b, LCD08_COMMAND command, std::uint8_t parameter) {
  return BuildLcd08Frame(a, b, static_cast<std::uint8_t>(command), parameter);
}

std::optional<std::uint8_t> Lcd08WindowInputCode(std::int32_t inputKind, bool t702) {
  // Kinds n and n + 5 share a code.
  switch (inputKind) {
    case 0:
    case 5:
      return 2;
    case 1:
    case 6:
      return 4;
    case 2:
    case 7:
      return 3;
    case 3:
    case 8:
      return 0;
    case 4:
    case 9:
      return t702 ? 5 : 1;
    default:
      return std::nullopt;
  }
}

std::optional<CUBE_BYTES> BuildLcd08Subtitle(std::string_view text) {
  const std::string units = platform::Utf8ToUtf16LeBytes(text);
  // This test must precede the resize, which would otherwise cut a long text silently. "AB"
  // becomes 41 00 42 00 and 126 padding bytes; even an empty text yields all 13 frames, 182 bytes.
  if (units.size() > lcd08_frame::kSubtitleTextBytes) return std::nullopt;
  CUBE_BYTES textBytes(units.begin(), units.end());
  textBytes.resize(lcd08_frame::kSubtitleTextBytes, kSubtitlePadding);
  CUBE_BYTES frames;
  frames.reserve(lcd08_frame::kSubtitleFrames * lcd08_frame::kSubtitleFrameSize);
  for (std::size_t n = 0; n < lcd08_frame::kSubtitleFrames; ++n) {
    AppendBytes(frames, lcd08_frame::kSubtitleLead);
    frames.push_back(static_cast<std::uint8_t>(n + 1));
    AppendBytes(frames, std::span(textBytes).subspan(n * kSubtitleChunk, kSubtitleChunk));
  }
  return frames;
}
