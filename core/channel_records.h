#pragma once
// Numbered inputs and outputs of a device as the signal path sees them: which signal kinds each channel
// carries, what feeds each input and which inputs each output may take. Held by value in the device
// records' port vectors.
#include <cstdint>
#include <string>
#include <vector>

#include "core/number_set.h"

// One source cabled to an input: a signal (type 3, no channel) or a device output.
struct SPATH_HEADWATER {
  std::string oid;
  std::int32_t type = 0;      // resource-type code
  std::int32_t channel = -1;  // the upstream output's logical number; -1 = none

  friend bool operator==(const SPATH_HEADWATER&, const SPATH_HEADWATER&) = default;
};

struct SPATH_BASE_CHANNEL {
  std::int32_t logicno = 0;         // every producer assigns it
  NumberSet support;                // signal-type codes the channel carries
  std::string desc;

  virtual ~SPATH_BASE_CHANNEL() = default;
  SPATH_BASE_CHANNEL() = default;
  SPATH_BASE_CHANNEL(const SPATH_BASE_CHANNEL&) = default;
  SPATH_BASE_CHANNEL& operator=(const SPATH_BASE_CHANNEL&) = default;
  SPATH_BASE_CHANNEL(SPATH_BASE_CHANNEL&&) = default;
  SPATH_BASE_CHANNEL& operator=(SPATH_BASE_CHANNEL&&) = default;
};

struct SPATH_INPUT_STATIC : SPATH_BASE_CHANNEL {
  std::int32_t outputcount = 1;  // how many outputs this input serves
};

struct SPATH_INPUT_DYNAMIC : SPATH_INPUT_STATIC {
  std::vector<SPATH_HEADWATER> headwater;  // in cabling order
};

struct SPATH_OUTPUT_STATIC : SPATH_BASE_CHANNEL {
  NumberSet availableinput;  // input logical numbers this output may be switched to
};

using SPATH_INPUT_LIST = std::vector<SPATH_INPUT_DYNAMIC>;
using SPATH_OUTPUT_LIST = std::vector<SPATH_OUTPUT_STATIC>;
