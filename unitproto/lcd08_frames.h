#pragma once
// Frames of the 08LCD units (models "T-707" and "T-702").
//
// System-setting frame, 6 bytes:  D6 | A | B | command | parameter | D6
//   one unit:   A = B = its address byte ((column + 1) << 4 | (row + 1))
//   broadcast:  A = 0x11, B = the wall-size byte (rows | columns << 4)
//   special:    A = 0xFF, B and the rest as each form says
// Subtitle frame, 14 bytes, 13 of them per text:  FF 0E 1A n | ten bytes
//   the text as UTF-16LE code units in 130 bytes, the bytes after the text 0xFF; frame n (1..13) carries
//   bytes 10 (n - 1) to 10 (n - 1) + 9. The frames carry no unit address.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "unitproto/cube_bytes.h"

enum class LCD08_COMMAND : std::uint8_t {
  kPower = 0x10,
  kWindowPosition = 0x20,
  kHFrameAdjust = 0x44,
  kVFrameAdjust = 0x45,
  kLoopSwitch = 0x6A,
  kCommitWndPosition = 0x6B,
  kSubtitleSwitch = 0x6C,
  kSubtitleFontSize = 0x6E,
  kSubtitleRollRate = 0x6F,
  kSubtitleFontColor = 0x70,
  kSubtitleBkSwitch = 0x71,
  kSubtitleBkColor = 0x72,
  kSubtitleSynchronize = 0x73,
  kSubtitlePosition = 0x74,
  kColorReviseRTemp = 0xE5,
  kColorReviseGTemp = 0xE6,
  kColorReviseBTemp = 0xE7,
  kAbnormalJointHStartposH8 = 0xF4,
  kAbnormalJointHStartposL8 = 0xF5,
  kAbnormalJointHSizeH8 = 0xF6,
  kAbnormalJointHSizeL8 = 0xF7,
  kAbnormalJointVStartposH8 = 0xF8,
  kAbnormalJointVStartposL8 = 0xF9,
  kAbnormalJointVSizeH8 = 0xFA,
  kAbnormalJointVSizeL8 = 0xFB,
};

namespace lcd08_frame {
inline constexpr std::uint8_t kDelimiter = 0xD6;
inline constexpr std::uint8_t kBroadcastAddress = 0x11;
inline constexpr std::uint8_t kSpecialAddress = 0xFF;
inline constexpr std::size_t kSize = 6;
inline constexpr std::uint8_t kSubtitleLead[] = {0xFF, 0x0E, 0x1A};
inline constexpr std::size_t kSubtitleFrameSize = 14;
inline constexpr std::size_t kSubtitleFrames = 13;
inline constexpr std::size_t kSubtitleTextBytes = 130;
inline constexpr std::size_t kSubtitleMaxCodeUnits = kSubtitleTextBytes / 2;
}  // namespace lcd08_frame

using LCD08_FRAME = std::array<std::uint8_t, lcd08_frame::kSize>;

// ((column + 1) << 4) | (row + 1), cut to 8 bits.
std::uint8_t Lcd08AddressByte(std::int32_t row, std::int32_t column);
LCD08_FRAME BuildLcd08Frame(std::uint8_t a, std::uint8_t b, std::uint8_t command, std::uint8_t parameter);
LCD08_FRAME BuildLcd08Frame(std::uint8_t a, std::uint8_t b, LCD08_COMMAND command, std::uint8_t parameter);
// The window-position parameter of an input kind (0..9); T-702 units take 5 for kinds 4 and 9.
std::optional<std::uint8_t> Lcd08WindowInputCode(std::int32_t inputKind, bool t702);
// The 13 subtitle frames of a UTF-8 text, one after another; nullopt when the text needs more than 65
// UTF-16 code units (invalid UTF-8 is sent as U+FFFD).
std::optional<CUBE_BYTES> BuildLcd08Subtitle(std::string_view text);
