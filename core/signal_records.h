#pragma once
// Signals and signal pools.
#include <cstdint>
#include <string>
#include <vector>

#include "core/lorq_resource.h"

struct BASE_SIGNAL_RESOURCE : LORQ_RESOURCE {
  std::string model;  // also the signal's format label, such as "@APP@M-APP"
  std::int32_t output = 0;  // signal-type code
  bool AttachAudo = false;  // the signal carries audio
  std::int32_t SoundChannels = 1;
};

struct SIGNAL_RESOURCE : BASE_SIGNAL_RESOURCE {
  TEXT_MAP extra;
};

struct SIGNALPOOL_RESOURCE : LORQ_RESOURCE {
  std::int32_t milliseconds = 0;    // the pool's time value; stored in its table, not in its XML
  std::vector<std::string> signal;  // member signal OIDs in order
};
