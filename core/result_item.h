#pragma once
// One outcome of an operation that acts on several things (units, devices, option keys). Items are copied
// deeply, children included.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result_pair.h"

struct RESULT_ITEM {
  std::string name;    // the operation's name or the key queried
  std::string text;    // carried along unchanged
  RESULT_PAIR result;  // {0, 0} until the producer sets the outcome
  std::string target;  // the unit's name or position text, a device's name
  std::int32_t targettype = 0;  // resource-type code of the target; every producer sets it
  std::vector<RESULT_ITEM> children;

  friend bool operator==(const RESULT_ITEM&, const RESULT_ITEM&) = default;
};

// The producer appends; the caller owns the list.
using RESULT_LIST = std::vector<RESULT_ITEM>;
