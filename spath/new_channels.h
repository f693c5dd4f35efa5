#pragma once
// Channel records the builders make for the nodes they derive.
#include <cstdint>
#include <utility>

#include "core/channel_records.h"

inline bool Carries(const SPATH_BASE_CHANNEL& channel, std::int32_t kind) { return channel.support.count(kind) != 0; }

// An input without cable, with an empty description and one output.
inline SPATH_INPUT_DYNAMIC NewInput(std::int32_t number, NumberSet kinds) {
  SPATH_INPUT_DYNAMIC input;
  input.logicno = number;
  input.support = std::move(kinds);
  return input;
}

// An input with one cable, an empty description and one output.
inline SPATH_INPUT_DYNAMIC NewInput(std::int32_t number, NumberSet kinds, SPATH_HEADWATER cable) {
  SPATH_INPUT_DYNAMIC input = NewInput(number, std::move(kinds));
  input.headwater.reserve(1);
  input.headwater.push_back(std::move(cable));  // a braced list would copy the name
  return input;
}

inline SPATH_OUTPUT_STATIC NewOutput(std::int32_t number, NumberSet kinds) {
  SPATH_OUTPUT_STATIC output;
  output.logicno = number;
  output.support = std::move(kinds);
  return output;
}
