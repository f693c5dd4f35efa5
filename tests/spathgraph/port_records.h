#pragma once
// Channel records in one line each, for tests and for the installations they store.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/channel_records.h"

inline SPATH_INPUT_DYNAMIC In(std::int32_t number, NumberSet kinds, std::vector<SPATH_HEADWATER> cables = {}) {
  SPATH_INPUT_DYNAMIC input;
  input.logicno = number;
  input.support = std::move(kinds);
  input.headwater = std::move(cables);
  return input;
}

inline SPATH_OUTPUT_STATIC Out(std::int32_t number, NumberSet kinds, NumberSet available = {}) {
  SPATH_OUTPUT_STATIC output;
  output.logicno = number;
  output.support = std::move(kinds);
  output.availableinput = std::move(available);
  return output;
}
