#pragma once
// A route given by reference into a window's roads: the form of a window's per-output routes. The roads
// it points into must outlive it.
#include <vector>

#include "core/window_records.h"

struct SPATH_ROAD_REF {
  const SPATH_ROAD_END* src = nullptr;
  const SPATH_ROAD_END* dest = nullptr;  // may be null
  std::vector<const SPATH_ROUTING*> routing;
};

using SPATH_ROAD_REF_LIST = std::vector<SPATH_ROAD_REF>;
using SPATH_ROAD_PTR_LIST = std::vector<SPATH_ROAD*>;
