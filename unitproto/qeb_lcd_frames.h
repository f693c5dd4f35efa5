#pragma once
// Command packets of the LCD cube line (QEB): the 16-byte packet of cube_packet.h with target byte 0 and the
// unit address in byte 3; byte 5 is 0, byte 6 (p1) is 1 in commands that write and 0 in queries, p2..p9 the
// values. Set commands that have a group form add 0x80 to the command. Replies carry 55 88 00 and a device
// status under module 0x30006.
//
//   command  p1..p9 (values not listed are 0)
//   3        power: p1 0 on, 1 off                     | 5   cube value: p2
//   6        version query (three replies)             | 7   model code: p2
//   8        desktop test pattern: p2 pattern          | 10  temperature query
//   11       fan query                                 | 12  query of value 908
//   13       loop switch: p2 cached input kind         | 14  cube value 30: p2
//   16       loop start offsets: p2 c9, p3 c10         | 18  loop configuration: p2
//   19       colour temperature: p8 1 panel, 0 signal; p9 mode (queries: p9 4)
//   20       black-screen offsets: p2..p4 R, G, B, p9 mask of those given (1, 2, 4)
//   21       inner switch: p2 kind | 0x80, p3..p6 1    | 22  cube value 13: p2
//   23       on-screen-menu key: p2 key (no group form)| 24  synchronise: p1 value (152 for all units)
//   25       power query                               | 26  white balance: p2 manual, p3..p8 gains, offsets
//   27       channel offsets: p2 kind, p3 c0, p4 c1, p9 0x0F
//   28       channel picture: p2 kind, p3.. values, p9 0x7F (0x1F for kinds 5, 6, 8)
//   31       cube value 14: p2                         | 33  gamma select: p2 0 default, 1 custom
//   34       gamma point: p2 point, p3..p5 R, G, B, p9 mask of the colours given
//   35       anti-aging: p2 open, p3 OSD work mode, p4 interval x 6
//   36       status query                              | 37  on-screen information query (three replies)
//   38       LCD option: p2 value                      | 39  HDMI level: p2 flag
//   149      close all windows: as 21                  | 152 synchronise all units
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "unitproto/cube_packet.h"

enum class QEB_COMMAND : std::uint8_t {
  kPower = 3,
  kCubeValue = 5,
  kVersion = 6,
  kModelCode = 7,
  kDesktopPattern = 8,
  kTemperature = 10,
  kFans = 11,
  kValue908 = 12,
  kSwitchLoop = 13,
  kCubeValue30 = 14,
  kLoopStartOffsets = 16,
  kLoopConfiguration = 18,
  kColorTemp = 19,
  kBlackScreenOffset = 20,
  kSwitchInner = 21,
  kCubeValue13 = 22,
  kOsdKey = 23,
  kSynchronize = 24,
  kQueryPower = 25,
  kWhiteBalance = 26,
  kChannelOffsets = 27,
  kChannelPicture = 28,
  kCubeValue14 = 31,
  kGammaSelect = 33,
  kGammaPoint = 34,
  kAntiAging = 35,
  kStatus = 36,
  kOsdInfo = 37,
  kLcdOption = 38,
  kHdmiLevel = 39,
  kCloseAll = 149,
  kSynchronizeAll = 152,
};

namespace qeb_frame {
inline constexpr std::uint8_t kTarget = 0;
inline constexpr std::uint8_t kStatusModuleByte = 6;  // device status under module 0x30006
inline constexpr std::uint8_t kGroupBit = 0x80;
inline constexpr std::uint8_t kWrite = 1;               // p1 of the commands that write
inline constexpr std::size_t kP9Offset = 14;            // where masks and modes go
inline constexpr std::size_t kPanelOffset = 13;         // colour temperature: 1 panel, 0 signal
inline constexpr std::uint8_t kColorTempQueryMode = 4;
inline constexpr std::int32_t kGammaPointCount = 9;
inline constexpr std::int32_t kFirstGammaId = 45;
inline constexpr std::int32_t kLastGammaId = 71;
inline constexpr std::int32_t kMaxAntiAgingInterval = 42;  // x 6 must fit the byte
}  // namespace qeb_frame

// A packet of the line; group adds 0x80 to the command.
CUBE_PACKET BuildQebPacket(std::uint8_t address, QEB_COMMAND command, bool group, const CUBE_PACKET_PARAMS& params);

// The channel code of the "DEFAULT_CHANNEL" setting (exact text); 7, the test pattern, when absent or unknown.
std::uint8_t QebDefaultChannelCode(const std::optional<std::string>& setting);
// The code of an on-screen-menu key name (exact); nullopt for another name.
std::optional<std::uint8_t> QebOsdKeyCode(std::string_view name);
// The digit-tube status text of a code; empty for a code without one.
std::string_view QebDigitTubeText(std::uint8_t code);
// Gamma points: id 45 + 3 x point + colour (0 R, 1 G, 2 B); the point's level is 0, 31, 63 .. 223, 255.
std::int32_t QebGammaPoint(std::int32_t paramId);
std::int32_t QebGammaColour(std::int32_t paramId);
// "LCD_GAMMA_POINT" + level + "_R" / "_G" / "_B".
std::string QebGammaKey(std::int32_t point, std::int32_t colour);
