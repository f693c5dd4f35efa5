// The window inputs of a unit window's units, found through a cell index, against the walk of every unit
// per road that they are defined by.
#include <gtest/gtest.h>

#include <random>

#include "core/type_codes.h"
#include "wall/unit_port.h"
#include "wall/unit_wnd_inputs.h"
#include "wall/wnd_scope.h"

namespace {

// Each road sets the port on every listed unit at its cell; the last road to reach a unit wins.
CUBE_WINDOW_UNIT_LIST WalkedInputs(const INNER_LORQ_WINDOW_SCOPED& scope) {
  CUBE_WINDOW_UNIT_LIST units;
  for (const GRID_POINT& point : scope.unitParams) units.push_back({point, 0});
  const auto placeOn = [&units](const UNIT_PORT& unit) {
    for (CUBE_WINDOW_UNIT& windowUnit : units) {
      if (windowUnit.point == unit.Point()) windowUnit.port = unit.port;
    }
  };
  for (const SPATH_ROAD& road : scope.window->spathroad) {
    for (const SPATH_ROUTING& hop : road.routing) {
      if (hop.type == restype::kUnitInterface) placeOn(UNIT_PORT::Unpack(hop.outport));
    }
  }
  for (const SPATH_ROAD& road : scope.window->spathroad) {
    if (road.dest.type == restype::kUnitWnd) placeOn(UNIT_PORT::Unpack(road.dest.channel));
  }
  return units;
}

std::vector<std::tuple<int, int, int>> Flat(const CUBE_WINDOW_UNIT_LIST& units) {
  std::vector<std::tuple<int, int, int>> flat;
  for (const CUBE_WINDOW_UNIT& unit : units) flat.emplace_back(unit.point.x, unit.point.y, unit.port);
  return flat;
}

INNER_LORQ_WINDOW_SCOPED Scope() {
  return INNER_LORQ_WINDOW_SCOPED(std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>(),
                                  std::make_unique<INNER_LORQ_WINDOW>());
}

SPATH_ROAD Road(std::int32_t interfaceOut, std::int32_t loopOut, std::int32_t windowChannel) {
  SPATH_ROAD road;
  if (interfaceOut) road.routing.push_back({"INTERFACE|u", restype::kUnitInterface, 0, 0, interfaceOut, 0, ""});
  if (loopOut) road.routing.push_back({"LOOP|u", restype::kUnitLoop, 0, 0, loopOut, 0, ""});
  road.dest = {"u", windowChannel ? restype::kUnitWnd : restype::kUnit, windowChannel, 0, ""};
  return road;
}

TEST(UnitWindowInputs, EachUnitTakesThePortItsRoadsLeaveByLastAsAWalkOfAllUnitsFindsIt) {
  auto scope = Scope();
  // (0, 0) listed twice; (1, 0) reached by an input hop, then by a window channel; (0, 1) through its loop
  // only; (1, 1) by no road; a road to a cell that is not listed.
  scope.unitParams = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 1}};
  scope.window->spathroad = {Road(UNIT_PORT::Pack(0, 0, 2), 0, 0), Road(UNIT_PORT::Pack(0, 1, 3), 0, 0),
                             Road(0, UNIT_PORT::Pack(1, 0, 7), UNIT_PORT::Pack(1, 0, 0x80)),
                             Road(UNIT_PORT::Pack(0, 1, 4), 0, UNIT_PORT::Pack(0, 1, 0x81)),
                             Road(UNIT_PORT::Pack(5, 5, 9), 0, 0)};
  const CUBE_WINDOW_UNIT_LIST found = UnitWindowInputs(scope);
  EXPECT_EQ(Flat(found), (std::vector<std::tuple<int, int, int>>{{0, 0, 2}, {1, 0, 0x81}, {0, 1, 0x80}, {0, 0, 2},
                                                                 {1, 1, 0}}));
  EXPECT_EQ(Flat(found), Flat(WalkedInputs(scope)));

  // Random windows of a 16 x 16 wall, cells listed in any order and now and then twice.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    auto any = Scope();
    const auto cell = [&] { return static_cast<std::uint8_t>(random() % 16); };
    for (int n = 0; n < 40; ++n) any.unitParams.push_back({cell(), cell()});
    for (int n = 0; n < 60; ++n) {
      const std::uint8_t row = cell(), column = cell(), port = static_cast<std::uint8_t>(random());
      any.window->spathroad.push_back(random() % 2 ? Road(UNIT_PORT::Pack(row, column, port), 0, 0)
                                                   : Road(0, 0, UNIT_PORT::Pack(row, column, port)));
    }
    ASSERT_EQ(Flat(UnitWindowInputs(any)), Flat(WalkedInputs(any))) << round;
  }
}

}  // namespace
