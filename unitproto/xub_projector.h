#pragma once
// ProjectorXUB: units of the XUB line, which know only power on and off, sent to the whole line as fixed
// 15-byte frames (the last byte the sum of the 14 before it, modulo 256):
//   on   F5 B1 01 01 FF FF 10 00 01 00 00 00 00 00 B7
//   off  F5 B1 01 01 FF FF 10 00 00 00 00 00 00 00 B6
// Every other operation is the base's.
#include <array>
#include <optional>
#include <string_view>

#include "unitproto/projector.h"

using XUB_POWER_FRAME = std::array<std::uint8_t, 15>;
// nullopt for a text other than "ON" and "OFF".
std::optional<XUB_POWER_FRAME> BuildXubPowerFrame(std::string_view onOff);

class ProjectorXUB : public CProjector {
 public:
  using CProjector::CProjector;

  // Id 0 sets the power: {0, 0x30001} when sent, else {1, 0x30001}; other ids {1, 0x30001}.
  RESULT_PAIR SetCubeParam(std::int32_t paramId, const CUBE_UNIT_LIST& units, std::string value, bool group,
                           CUBE_BYTES& request, std::uint32_t& timeoutMs) override;
  // Nothing to query or set in groups: {1, 0x30001}, nothing sent.
  RESULT_PAIR QueryCubeInfo(std::int32_t paramId, const CUBE_UNIT_LIST& units, bool group,
                            CUBE_BYTES& request) override;
  RESULT_PAIR SetCubeParamGroup(CUBE_PARAM_VALUES values, const CUBE_UNIT_LIST& units, bool group,
                                CUBE_BYTES& request, std::uint32_t& timeoutMs) override;
  // Only to the group (the frames address the whole line): false without it.
  bool SetPower(const CUBE_UNIT_LIST& units, std::string onOff, bool group, CUBE_BYTES& request) override;
};
