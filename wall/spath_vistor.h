#pragma once
// Route occupancy in the signal-path graph as the wall engine uses it.
#include "core/result_pair.h"
#include "core/window_records.h"
#include "wall/spath_owner_view.h"

class ISPathVistor {
 public:
  virtual ~ISPathVistor() = default;
  // Occupies (release false) or frees (release true) the port of every hop of every road, calling each
  // device's callback with the owner (none: nothing is recorded). Called under the finder's critical
  // section and only while the finder is enabled. A window's split-output routes (displayRoutes) are roads
  // too and go through the same call.
  virtual RESULT_PAIR SetRoutesInUse(const SPATH_ROAD_LIST& roads, SPATH_OWNER_VIEW* owner, bool release) = 0;
};
