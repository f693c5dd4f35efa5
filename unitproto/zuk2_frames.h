#pragma once
// Command packets of the second-generation cube line (the 16-byte packet of cube_packet.h; byte 2 the
// line's target byte, byte 3 the unit address). Parameters a command does not use are 0.
//
//   command  p1..p9
//   3        power: p1 0 on, 1 off (0x83: the group form)
//   4        power query: none
//   9        inner switch: p1 p2 0 | p3 0x80|input&0x0F | p4 0x80|(source>>8)&0x0F | p5 source&0xFF |
//            p6 (0x80 with the flag, else 0xC0)|kind&3
//   12       loop switch (loop 0..7): p1 0x80>>loop | p(2+loop) the input number; loops map to p2..p9
//   22       cube value: none to query; p1 1, p2 value to set
#include <cstdint>
#include <optional>
#include <string_view>

#include "unitproto/cube_packet.h"

enum class ZUK2_COMMAND : std::uint8_t {
  kSetPower = 3,
  kQueryPower = 4,
  kSwitchInner = 9,
  kSwitchLoop = 12,
  kCubeValue = 22,
};

namespace zuk2_frame {
inline constexpr std::uint8_t kTarget = 8;
inline constexpr std::uint8_t kStatusModuleByte = 7;  // device status under module 0x30007
inline constexpr std::uint8_t kGroupBit = 0x80;        // set forms addressed to a group of units
inline constexpr std::int32_t kLoopCount = 8;          // the packet has a byte for each of eight loops
}  // namespace zuk2_frame

CUBE_PACKET BuildZuk2Packet(std::uint8_t target, std::uint8_t address, ZUK2_COMMAND command, bool group = false,
                            const CUBE_PACKET_PARAMS& params = {});
CUBE_PACKET BuildZuk2SwitchInner(std::uint8_t target, std::uint8_t address, std::int32_t source,
                                 std::int32_t inputNumber, std::int32_t inputKind, bool flag);
// nullopt for a loop outside 0..7, which has no byte in the packet.
std::optional<CUBE_PACKET> BuildZuk2SwitchLoop(std::uint8_t target, std::uint8_t address, std::int32_t loopNumber,
                                               std::int32_t inputNumber);
// nullopt for a text other than "ON" and "OFF" (exact).
std::optional<CUBE_PACKET> BuildZuk2Power(std::uint8_t target, std::uint8_t address, std::string_view onOff,
                                          bool group);
