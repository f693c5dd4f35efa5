#include "wall/unit_wnd_inputs.h"

#include "core/type_codes.h"
#include "wall/unit_port.h"
#include "wall/wnd_scope.h"

CUBE_WINDOW_UNIT_LIST UnitWindowInputs(const INNER_LORQ_WINDOW_SCOPED& scope) {
  CUBE_WINDOW_UNIT_LIST units;
  for (const GRID_POINT& point : scope.unitParams) units.push_back({point, 0});
  const auto placeOn = [&units](const UNIT_PORT& unit) {
    for (CUBE_WINDOW_UNIT& windowUnit : units) {
      if (windowUnit.point == unit.Point()) windowUnit.port = unit.port;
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
