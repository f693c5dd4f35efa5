#pragma once
// Signal parameters: named parameter files, each a set of parameter lists, one per device channel, signal
// output and model.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The parameter key of one device channel.
struct SIGNAL_PARAM_KEY {
  std::string deviceid;       // OID of the device
  std::int32_t type = 0;      // resource-type code of the device
  std::int32_t channel = -1;  // -1: any channel
  std::int32_t output = 0;    // signal-type code of the channel's output
  std::int32_t handle = 0;    // 1 and 2 allow the searches with any channel and any device
  bool usedefault = false;    // without a parameter file, fall back to the default file
  std::string model;          // device model
};

// (parameter identifier, value) pairs, in order.
using SIGNAL_PARAM_LIST = std::vector<std::pair<std::string, std::string>>;

// The parameter file used when a signal names none and the key asks for the default.
inline constexpr const char* kDefaultParamFile = "__default__";
