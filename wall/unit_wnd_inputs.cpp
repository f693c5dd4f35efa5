#include "wall/unit_wnd_inputs.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/type_codes.h"
#include "wall/unit_port.h"
#include "wall/wnd_scope.h"

namespace {

std::uint64_t CellKey(const GRID_POINT& point) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(point.x)) << 32 | static_cast<std::uint32_t>(point.y);
}

}  // namespace

CUBE_WINDOW_UNIT_LIST UnitWindowInputs(const INNER_LORQ_WINDOW_SCOPED& scope) {
  CUBE_WINDOW_UNIT_LIST units;
  units.reserve(scope.unitParams.size());
  // The units' places in the list by cell, so that a road of a large window finds its units without a walk
  // of them all; a cell listed twice takes the port at each place.
  std::vector<std::pair<std::uint64_t, std::size_t>> byCell;
  byCell.reserve(scope.unitParams.size());
  for (const GRID_POINT& point : scope.unitParams) {
    byCell.emplace_back(CellKey(point), units.size());
    units.push_back({point, 0});
  }
  std::sort(byCell.begin(), byCell.end());
  const auto placeOn = [&](const UNIT_PORT& unit) {
    const std::uint64_t key = CellKey(unit.Point());
    for (auto at = std::lower_bound(byCell.begin(), byCell.end(), std::pair{key, std::size_t{0}});
         at != byCell.end() && at->first == key; ++at) {
      units[at->second].port = unit.port;
    }
  };
  const SPATH_ROAD_LIST& roads = scope.window->spathroad;
  for (const SPATH_ROAD& road : roads) {
    for (const SPATH_ROUTING& hop : road.routing) {
      if (hop.type == restype::kUnitInterface) placeOn(UNIT_PORT::Unpack(hop.outport));
    }
  }
  for (const SPATH_ROAD& road : roads) {
    if (road.dest.type == restype::kUnitWnd) placeOn(UNIT_PORT::Unpack(road.dest.channel));
  }
  return units;
}
