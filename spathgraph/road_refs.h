#pragma once
// A route given by reference into a window's roads: the form of a window's per-output routes. The roads
// it points into must outlive it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/window_records.h"

struct SPATH_ROAD_REF {
  const SPATH_ROAD_END* src = nullptr;
  const SPATH_ROAD_END* dest = nullptr;  // may be null
  std::vector<const SPATH_ROUTING*> routing;
};

using SPATH_ROAD_REF_LIST = std::vector<SPATH_ROAD_REF>;
using SPATH_ROAD_PTR_LIST = std::vector<const SPATH_ROAD*>;  // routes held elsewhere

// The parts of a route in either form: source end, destination end and hops (null where a route given by
// reference has none).
namespace road_parts {
inline const SPATH_ROAD_END* Source(const SPATH_ROAD& road) { return &road.src; }
inline const SPATH_ROAD_END* Destination(const SPATH_ROAD& road) { return &road.dest; }
inline std::size_t HopCount(const SPATH_ROAD& road) { return road.routing.size(); }
inline const SPATH_ROUTING* Hop(const SPATH_ROAD& road, std::size_t i) { return &road.routing[i]; }
inline const SPATH_ROAD_END* Source(const SPATH_ROAD_REF& road) { return road.src; }
inline const SPATH_ROAD_END* Destination(const SPATH_ROAD_REF& road) { return road.dest; }
inline std::size_t HopCount(const SPATH_ROAD_REF& road) { return road.routing.size(); }
inline const SPATH_ROUTING* Hop(const SPATH_ROAD_REF& road, std::size_t i) { return road.routing[i]; }
// The kind a route carries at its end: its last hop's output kind, or its source's.
inline std::int32_t LastKind(const SPATH_ROAD& road) {
  return road.routing.empty() ? road.src.channeloutput : road.routing.back().outportoutput;
}
}  // namespace road_parts
