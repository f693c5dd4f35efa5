/*
 * Checks SummariseSceneRoads, which reduces the roads of a scene to a short list and reports two
 * numbers: how many different destinations the roads have, and the largest count of foreign unit
 * interfaces on one road. The helpers End, Hop and Road build the input. One test covers the two
 * numbers, the other covers which roads are kept and with which fields, depending on the window
 * kind.
 */
#include "core/scene_roads.h"

#include <gtest/gtest.h>

#include "core/type_codes.h"

namespace {

SPATH_ROAD_END End(std::string oid, std::int32_t type, std::int32_t channel = -1) {
  SPATH_ROAD_END end;
  end.oid = std::move(oid);
  end.type = type;
  end.channel = channel;
  return end;
}

SPATH_ROUTING Hop(std::string oid, std::int32_t type, std::int32_t inport = 0, std::int32_t outport = 0) {
  SPATH_ROUTING hop;
  hop.oid = std::move(oid);
  hop.type = type;
  hop.inport = inport;
  hop.outport = outport;
  return hop;
}

SPATH_ROAD Road(SPATH_ROAD_END src, SPATH_ROAD_END dest, std::vector<SPATH_ROUTING> routing) {
  return SPATH_ROAD{std::move(src), std::move(dest), std::move(routing)};
}

constexpr std::int32_t kUnitIf = restype::kUnitInterface;

TEST(SceneRoads, CountsDestinationsAndForeignUnitInterfaces) {
  struct Case {
    const char* name;
    SPATH_ROAD_LIST roads;
    std::int32_t destinations, loops;
  };
  const SPATH_ROAD_END none;
  // In the third case the first road ends at U1 and passes U2 and U3, which gives 2, while its
  // matrix hop does not count; the second passes U1 on the way to U2, which gives 1. The larger,
  // 2, is reported. U1, U2 and u2 are three destinations.
  const Case cases[] = {
      {"a road through its own unit and one other",
       {Road(End("S1", restype::kSignal), End("ZEMB_UNIT|U1", restype::kUnit),
             {Hop("ZEMB_UNITINTERFACE|U1", kUnitIf), Hop("ZEMB_UNITINTERFACE|U2", kUnitIf)})},
       1, 1},
      {"a name inside a longer name is another unit",
       {Road(End("S1", restype::kSignal), End("ZEMB_UNIT|U1", restype::kUnit),
             {Hop("ZEMB_UNITINTERFACE|U10", kUnitIf), Hop("ZEMB_UNITINTERFACE|u1", kUnitIf)})},
       1, 1},
      {"the largest count over the roads; names compared with case",
       {Road(End("S1", restype::kSignal), End("P|U1", restype::kUnit),
             {Hop("X|U2", kUnitIf), Hop("X|U3", kUnitIf), Hop("M1", restype::kMatrix)}),
        Road(End("S1", restype::kSignal), End("P|U2", restype::kUnit), {Hop("X|U1", kUnitIf)}),
        Road(none, End("P|u2", restype::kUnit), {})},
       3, 2},
      {"no roads", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at -1 shows that both results are written even without roads, where 0 is expected.
    std::int32_t destinations = -1, loops = -1;
    SPATH_ROAD_LIST summary;
    SummariseSceneRoads(destinations, c.roads, wndtype::kLsp, summary, loops);
    EXPECT_EQ(destinations, c.destinations);
    EXPECT_EQ(loops, c.loops);
  }
}

TEST(SceneRoads, KeepsOneRoadPerSourceOrFirstHop) {
  const SPATH_ROAD_END unitDest = End("P|U1", restype::kUnit, 5);
  // Outports with the high bits set become negative numbers in the signed field. These two differ
  // in value but count as the same hop, whereas outport 3 below makes a hop of its own.
  SPATH_ROUTING procHop = Hop("PROC", restype::kProcessor, 1, static_cast<std::int32_t>(0xF0000001u));
  SPATH_ROUTING sameProcHop = Hop("PROC", restype::kProcessor, 1, static_cast<std::int32_t>(0xFFFFFFFFu));
  SPATH_ROUTING otherProcHop = Hop("PROC", restype::kProcessor, 1, 3);
  const SPATH_ROAD_LIST roads = {
      Road(End("S1", restype::kSignal, 1), unitDest, {Hop("M", restype::kMatrix)}),
      Road(End("S1", restype::kSignal, 1), unitDest, {}),   // same source: dropped
      Road(End("S1", restype::kSignal, 2), unitDest, {}),   // other channel: kept
      Road(End("", 0), unitDest, {procHop}),                // no source: kept by its first hop
      Road(End("", 0), unitDest, {sameProcHop}),            // high processor outports compare alike
      Road(End("", 0), unitDest, {otherProcHop}),
      Road(End("", 0), unitDest, {}),                       // nothing to keep
  };
  // Unit and processor windows (kinds 1, 2, 3, 4 and 6) keep no destination; every other kind keeps it.
  for (auto [kind, keepsDest] :
       {std::pair{wndtype::kNone, true}, {wndtype::kLsp, false}, {wndtype::kDsp, false}, {wndtype::kDnp, false},
        {wndtype::kDap, false}, {wndtype::kMDevice, true}, {wndtype::kDvp, false}, {wndtype::kPreview, true},
        {8, true}, {-1, true}}) {
    SCOPED_TRACE(kind);
    std::int32_t destinations = 0, loops = 0;
    SPATH_ROAD_LIST summary;
    SummariseSceneRoads(destinations, roads, kind, summary, loops);
    const SPATH_ROAD_END dest = keepsDest ? unitDest : SPATH_ROAD_END{};
    // Seven roads leave four, in input order: channels 1 and 2 of S1, then the processor hops with
    // outports 0xF0000001 and 3. A road kept by its source loses its routing, so hop M is gone,
    // while one kept by its first hop holds just that hop.
    EXPECT_EQ(summary, (SPATH_ROAD_LIST{Road(End("S1", restype::kSignal, 1), dest, {}),
                                        Road(End("S1", restype::kSignal, 2), dest, {}),
                                        Road(SPATH_ROAD_END{}, dest, {procHop}),
                                        Road(SPATH_ROAD_END{}, dest, {otherProcHop})}));
    EXPECT_EQ(destinations, 1);
  }

  // the summary may replace the roads it is made from
  SPATH_ROAD_LIST inPlace = roads;
  std::int32_t destinations = 0, loops = 0;
  // The same list is input and output here, so it must not be cleared before it has been read;
  // four roads must remain, as above.
  SummariseSceneRoads(destinations, inPlace, wndtype::kLsp, inPlace, loops);
  EXPECT_EQ(inPlace.size(), 4u);
}

}  // namespace
