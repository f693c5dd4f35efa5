/*
 * Fills the parameter bytes of the second-generation cube commands and hands them to
 * BuildCubePacket. The specific builders start from zeroed parameters, set the bytes their command
 * uses and finish through BuildZuk2Packet.
 */
#include "unitproto/zuk2_frames.h"

namespace {
constexpr std::uint8_t Byte(std::int32_t value) { return static_cast<std::uint8_t>(value); }
}  // namespace

CUBE_PACKET BuildZuk2Packet(std::uint8_t target, std::uint8_t address, ZUK2_COMMAND command, bool group,
                            const CUBE_PACKET_PARAMS& params) {
  const auto code = static_cast<std::uint8_t>(static_cast<std::uint8_t>(command) | (group ? zuk2_frame::kGroupBit : 0));
  return BuildCubePacket(target, address, code, 0, params);
}

CUBE_PACKET BuildZuk2SwitchInner(std::uint8_t target, std::uint8_t address, std::int32_t source,
                                 std::int32_t inputNumber, std::int32_t inputKind, bool flag) {
  CUBE_PACKET_PARAMS params{};
  // Source 0x123 on input 5 gives 0x85, 0x81, 0x23; with kind 1 the next byte is 0x81 with the
  // flag and 0xC1 without it.
  params[2] = Byte(0x80 | (inputNumber & 0x0F));
  params[3] = Byte(0x80 | ((source >> 8) & 0x0F));
  params[4] = Byte(source & 0xFF);
  params[5] = Byte((flag ? 0x80 : 0xC0) | (inputKind & 3));
  return BuildZuk2Packet(target, address, ZUK2_COMMAND::kSwitchInner, false, params);
}

std::optional<CUBE_PACKET> BuildZuk2SwitchLoop(std::uint8_t target, std::uint8_t address, std::int32_t loopNumber,
                                               std::int32_t inputNumber) {
  // Checked first because the loop number becomes both a shift count and an array index below.
  if (loopNumber < 0 || loopNumber >= zuk2_frame::kLoopCount) return std::nullopt;
  CUBE_PACKET_PARAMS params{};
  // Loop 0 is the highest bit: loop 3 gives the mask 0x10 and puts its input number in params[4].
  params[0] = Byte(0x80 >> loopNumber);
  params[static_cast<std::size_t>(1 + loopNumber)] = Byte(inputNumber & 0xFF);
  return BuildZuk2Packet(target, address, ZUK2_COMMAND::kSwitchLoop, false, params);
}

std::optional<CUBE_PACKET> BuildZuk2Power(std::uint8_t target, std::uint8_t address, std::string_view onOff,
                                          bool group) {
  CUBE_PACKET_PARAMS params{};
  if (onOff == "OFF") {
    // "ON" needs no branch of its own, since params[0] is already 0.
    params[0] = 1;
  } else if (onOff != "ON") {
    return std::nullopt;
  }
  return BuildZuk2Packet(target, address, ZUK2_COMMAND::kSetPower, group, params);
}
