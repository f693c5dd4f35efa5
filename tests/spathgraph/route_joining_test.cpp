// The pieces the two-stage and audio searches put together: the index of where first-stage routes begin,
// the joining of second-stage routes to them, and the route-list operations of the audio search.
#include <gtest/gtest.h>

#include "core/type_codes.h"
#include "spathgraph/feeder_groups.h"
#include "spathgraph/stage_joining.h"

namespace spathgraph_route_joining_test {

// The kinds default to 0, so tests about names and ports alone can leave them out.
SPATH_ROUTING Hop(const std::string& name, std::int32_t in, std::int32_t out, std::int32_t inKind = 0,
                  std::int32_t outKind = 0) {
  SPATH_ROUTING hop;
  hop.oid = name;
  hop.type = restype::kMatrix;
  hop.inport = in;
  hop.inportoutput = inKind;
  hop.outport = out;
  hop.outportoutput = outKind;
  return hop;
}
SPATH_ROAD_END End(const std::string& name, std::int32_t type, std::int32_t channel, std::int32_t kind = 0) {
  return {name, type, channel, kind, ""};
}
SPATH_ROAD Road(SPATH_ROAD_END src, std::vector<SPATH_ROUTING> hops, SPATH_ROAD_END dest) {
  return {std::move(src), std::move(dest), std::move(hops)};
}
// Writes a road as "source:channel | hop:in>out ... | destination:channel". Types and kinds are
// left out, so a test that cares about them has to check the fields separately. A default end
// prints as ":-1".
std::string Text(const SPATH_ROAD& road) {
  std::string text = road.src.oid + ":" + std::to_string(road.src.channel) + " |";
  for (const SPATH_ROUTING& hop : road.routing) {
    text += " " + hop.oid + ":" + std::to_string(hop.inport) + ">" + std::to_string(hop.outport);
  }
  return text + " | " + road.dest.oid + ":" + std::to_string(road.dest.channel);
}
std::vector<std::string> Texts(const SPATH_ROAD_LIST& roads) {
  std::vector<std::string> texts;
  for (const SPATH_ROAD& road : roads) texts.push_back(Text(road));
  return texts;
}

TEST(RouteEndIndexTest, SourceEndsFirstHopsAndRoutesWithNeither) {
  // Routes 0 and 3 share the source end LB:2. Route 1 has no source and is indexed by its first
  // hop, D at input 4.
  const SPATH_ROAD_LIST first{
      Road(End("LB", restype::kLabelBox, 2), {Hop("M", 1, 3)}, End("W", restype::kUnitWnd, 1)),
      Road({}, {Hop("D", 4, 1), Hop("M", 2, 4)}, End("W", restype::kUnitWnd, 2)),
      Road({}, {}, End("W", restype::kUnitWnd, 3)),  // neither: not indexed
      Road(End("LB", restype::kLabelBox, 2), {}, End("V", restype::kUnitWnd, 1)),
  };
  // Leftovers from an earlier use, which the build must clear and not add to.
  SPATH_ROUTE_END_INDEX sourceEnds{{"stale", 1}};
  SPATH_ROUTE_END_INDEX firstHops;
  SPATH_ROUTE_END_MAP ends{{{"stale", 1}, 9}};
  EXPECT_TRUE(BuildRouteEndIndex(first, sourceEnds, firstHops, ends));
  EXPECT_EQ(sourceEnds, (SPATH_ROUTE_END_INDEX{{"LB", 2}}));
  EXPECT_EQ(firstHops, (SPATH_ROUTE_END_INDEX{{"D", 4}}));
  ASSERT_EQ(ends.size(), 3u);
  // The key may repeat, and the mapped value is the position of a route in the first list: LB:2
  // leads to 0 and 3, in list order.
  const auto [from, to] = ends.equal_range({"LB", 2});
  std::vector<std::size_t> order;
  for (auto it = from; it != to; ++it) order.push_back(it->second);
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 3}));

  // Nothing can be indexed here, so the result is false, and the entries of the previous build are
  // gone all the same.
  EXPECT_FALSE(BuildRouteEndIndex({Road({}, {}, End("W", restype::kUnitWnd, 1))}, sourceEnds, firstHops, ends));
  EXPECT_TRUE(sourceEnds.empty());
  EXPECT_TRUE(ends.empty());
}

TEST(RouteEndIndexTest, SecondStageRoutesJoinEveryFirstStageRouteOfTheirEnd) {
  SPATH_ROAD_LIST first{
      Road(End("LB", restype::kLabelBox, 2), {Hop("M", 1, 3)}, End("W", restype::kUnitWnd, 1, 7)),
      Road(End("LB", restype::kLabelBox, 2), {}, End("V", restype::kUnitWnd, 1)),
      Road({}, {Hop("D", 4, 1), Hop("N", 2, 4)}, End("U", restype::kUnitWnd, 2)),
  };
  SPATH_ROUTE_END_INDEX sourceEnds;
  SPATH_ROUTE_END_INDEX firstHops;
  SPATH_ROUTE_END_MAP ends;
  // The joining reads only the map of ends; its positions refer to this very list, so first must
  // not be reordered or shortened in between.
  BuildRouteEndIndex(first, sourceEnds, firstHops, ends);
  // A second-stage route is matched by its destination if it has one, here D:4, and otherwise by
  // the output of its last hop, here LB:2. The route ending at X:9 finds no partner and is
  // dropped.
  const std::vector<SPATH_ROAD_LIST> second{
      {Road(End("S", restype::kSignal, -1, 5), {Hop("A", 1, 1, 5, 5), Hop("LB", 1, 2, 5, 6)}, {})},
      {Road(End("T", restype::kSignal, -1, 8), {Hop("B", 1, 1, 8, 8)}, End("D", restype::kNDecollator, 4)),
       Road(End("T", restype::kSignal, -1, 8), {Hop("X", 1, 9)}, {})},  // ends nowhere indexed
  };
  SPATH_ROAD_LIST joined;
  JoinStageRoutes(second, first, ends, joined);
  // The route from S appears twice, once for each first-stage route starting at LB:2. At a
  // destination joint the hop D:4>1 comes from the first stage and is not doubled.
  EXPECT_EQ(Texts(joined), (std::vector<std::string>{"S:-1 | A:1>1 LB:1>2 M:1>3 | W:1", "S:-1 | A:1>1 LB:1>2 | V:1",
                                                     "T:-1 | B:1>1 D:4>1 N:2>4 | U:2"}));
  // The kind at the joint enters the first stage's first hop, or the destination of a route without hops.
  EXPECT_EQ(joined[0].routing[2].inportoutput, 6);
  EXPECT_EQ(joined[0].dest.channeloutput, 7);
  EXPECT_EQ(joined[1].dest.channeloutput, 6);
  EXPECT_EQ(joined[2].routing[1].inportoutput, 8);
  EXPECT_EQ(joined[2].dest.type, restype::kUnitWnd);
}

TEST(RouteListOperationsTest, ShapeTheAudioSearchsLegs) {
  SPATH_ROAD_LIST long_{Road({}, {Hop("a", 1, 1), Hop("b", 1, 1), Hop("c", 1, 1), Hop("d", 1, 1)}, {}),
                        Road({}, {Hop("a", 1, 1), Hop("b", 1, 1), Hop("c", 1, 1)}, {})};
  // In the route of four hops, b is cut out, a now leaves through 7 and c is entered at 9. The
  // route of three hops stays as it was.
  BypassSecondHop(long_, 7, 9);
  EXPECT_EQ(Texts(long_), (std::vector<std::string>{":-1 | a:1>7 c:9>1 d:1>1 | :-1", ":-1 | a:1>1 b:1>1 c:1>1 | :-1"}));

  // The port numbers carry two values: 0x20003 is 131075, with 2 in the upper and 3 in the lower
  // 16 bits.
  SPATH_ROAD_LIST routes{Road({}, {Hop("M", 0x20003, 1)}, End("W", restype::kUnitWnd, 1)),
                         Road({}, {}, End("V", restype::kUnitWnd, 0x50006))};
  PrependDistributorHop(routes, "DIST|P", 4);
  // The new hop is entered at the lower half, 3, and leaves through the whole number, 131075.
  // Without hops the number is taken from the destination channel: 0x50006 gives 6 and 327686.
  EXPECT_EQ(Texts(routes), (std::vector<std::string>{":-1 | DIST|P:3>131075 M:131075>1 | W:1",
                                                     ":-1 | DIST|P:6>327686 | V:327686"}));
  EXPECT_EQ(routes[0].routing[0].type, restype::kBhProcDistributor);
  EXPECT_EQ(routes[0].routing[0].inportoutput, 4);
  EXPECT_EQ(routes[0].routing[0].outportoutput, 4);

  // The port 0xFFFFFFFF becomes channel -1 in the source end, and the new kind replaces the 4 in
  // the hop added above.
  SetRouteListTarget(routes, sigtype::kAudio, SPATH_PORT_KEY{"S", 0xFFFFFFFFu, 0});
  EXPECT_EQ(routes[1].src, (SPATH_ROAD_END{"S", restype::kSignal, -1, sigtype::kAudio, ""}));
  EXPECT_EQ(routes[0].routing[0].inportoutput, sigtype::kAudio);

  SPATH_ROAD_LIST downstream{Road(End("P", restype::kProcessor, 3), {Hop("M", 1, 2, 4, 4), Hop("N", 1, 1, 4, 4)},
                                  End("W", restype::kUnitWnd, 1, 4))};
  const SPATH_ROAD templ = Road(End("S", restype::kSignal, -1, 19), {Hop("Audio|P", 2, 2)}, End("P", restype::kProcessor, 3, 19));
  SPATH_ROAD_LIST joined;
  // The source and hops of the template replace the source P:3 of the downstream route. With
  // false, the template's kind 19 also overwrites the 4 in the downstream hops.
  AppendJoinedRoutes(downstream, templ, joined, false);
  EXPECT_EQ(Texts(joined), (std::vector<std::string>{"S:-1 | Audio|P:2>2 M:1>2 N:1>1 | W:1"}));
  EXPECT_EQ(joined[0].routing[1].outportoutput, 19);
  EXPECT_EQ(joined[0].routing[2].inportoutput, 19);
  EXPECT_EQ(downstream[0].routing[0].outportoutput, 19);  // the downstream route itself changed
  SPATH_ROAD_LIST kept;
  // The call above wrote 19 into this list, so the 4 has to be restored before the keeping variant
  // can show anything.
  downstream[0].routing[0].outportoutput = 4;
  AppendJoinedRoutes(downstream, templ, kept, true);
  EXPECT_EQ(kept[0].routing[1].outportoutput, 4);

  SPATH_ROAD_LIST lower{Road(End("X", restype::kSignal, -1), {Hop("Q", 1, 5)}, End("Y", restype::kMatrix, 3, 2))};
  // The upstream routes are applied in order, each in front of the result so far. The first enters
  // Q at 8 instead of 1 and puts u before it; the second enters u at 4 and puts v before that.
  // Only the source of the last one, U2, remains.
  JoinUpstreamRoutes({Road(End("U1", restype::kSignal, -1), {Hop("u", 1, 1)}, End("Q", restype::kMatrix, 8, 6)),
                      Road(End("U2", restype::kSignal, -1), {Hop("v", 1, 1)}, End("u", restype::kMatrix, 4, 6))},
                     lower);
  EXPECT_EQ(Texts(lower), (std::vector<std::string>{"U2:-1 | v:1>1 u:4>1 Q:8>5 | Y:3"}));
}

TEST(RouteListOperationsTest, KindEntriesOfADirectFeed) {
  const SPATH_KIND_PORTS ports{{sigtype::kIpVideo, {3}}, {sigtype::kAudio, {2, 1}}, {sigtype::kEp, {4}}};
  EXPECT_EQ(FindAudioTypeEntry(ports)->second, (std::set<std::int32_t>{1, 2}));
  // Two entries are not audio, and the IP video one is returned, not kEp.
  EXPECT_EQ(FindNonAudioTypeEntry(ports)->first, sigtype::kIpVideo);
  const SPATH_KIND_PORTS audioOnly{{sigtype::kAudio, {2}}};
  // A missing entry is reported as end, so the result must be compared before it is used.
  EXPECT_EQ(FindNonAudioTypeEntry(audioOnly), audioOnly.end());
  const SPATH_KIND_PORTS none;
  EXPECT_EQ(FindAudioTypeEntry(none), none.end());
}

}  // namespace spathgraph_route_joining_test
