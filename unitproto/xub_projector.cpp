/*
 * Builds the fixed power frames of a line of units that can be switched on or off, and refuses the
 * other parameter operations. SetCubeParam with id 0 goes through SetPower to BuildXubPowerFrame,
 * and the finished frame is appended to the caller's request. A refusal leaves the request as it
 * was.
 */
#include "unitproto/xub_projector.h"

#include <algorithm>

#include "unitproto/cube_packet.h"
#include "unitproto/cube_results.h"

namespace {
constexpr std::uint8_t kPowerFrameBody[14] = {0xF5, 0xB1, 0x01, 0x01, 0xFF, 0xFF, 0x10, 0x00, 0x00, 0, 0, 0, 0, 0};
// Index 8 is the ninth byte of the frame, the one in which on and off differ besides the checksum.
constexpr std::size_t kPowerValueOffset = 8;
constexpr RESULT_PAIR kRefused = CubeResult(cube_code::kSomeFailed);
}  // namespace

std::optional<XUB_POWER_FRAME> BuildXubPowerFrame(std::string_view onOff) {
  if (onOff != "ON" && onOff != "OFF") return std::nullopt;
  XUB_POWER_FRAME frame{};
  std::copy(std::begin(kPowerFrameBody), std::end(kPowerFrameBody), frame.begin());
  frame[kPowerValueOffset] = onOff == "ON" ? 1 : 0;
  // Summed last because the power value is part of the sum: writing 1 instead of 0 moves it from
  // 0xB6 to 0xB7.
  frame.back() = CubeChecksum(std::span(frame).first(frame.size() - 1));
  return frame;
}

RESULT_PAIR ProjectorXUB::SetCubeParam(std::int32_t paramId, const CUBE_UNIT_LIST& units, std::string value,
                                       bool group, CUBE_BYTES& request, std::uint32_t& timeoutMs) {
  timeoutMs = kDefaultParamTimeoutMs;
  if (paramId != 0) return kRefused;
  return SetPower(units, std::move(value), group, request) ? kCubeOk : kRefused;
}

RESULT_PAIR ProjectorXUB::QueryCubeInfo(std::int32_t, const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return kRefused; }

RESULT_PAIR ProjectorXUB::SetCubeParamGroup(CUBE_PARAM_VALUES, const CUBE_UNIT_LIST&, bool, CUBE_BYTES&,
                                            std::uint32_t&) {
  return kRefused;
}

bool ProjectorXUB::SetPower(const CUBE_UNIT_LIST&, std::string onOff, bool group, CUBE_BYTES& request) {
  if (!group) return false;
  const auto frame = BuildXubPowerFrame(onOff);
  if (!frame) return false;
  AppendBytes(request, *frame);
  return true;
}
