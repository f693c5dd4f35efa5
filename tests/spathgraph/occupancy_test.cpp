// Route occupancy: counts on the outputs, the switching callbacks, the rules, and release back to zero.
#include <gtest/gtest.h>

#include "search_fakes.h"
#include "spathgraph/route_occupancy.h"

namespace spathgraph_occupancy_test {

// Both ends get the same kind. The source channel is -1, as a signal has no port.
SPATH_ROAD Road(const std::string& signal, std::vector<SPATH_ROUTING> hops, const std::string& dest, std::int32_t port,
                std::int32_t kind = sigtype::kHdmi) {
  SPATH_ROAD road;
  road.src = {signal, restype::kSignal, -1, kind, ""};
  road.routing = std::move(hops);
  road.dest = {dest, restype::kMDevice, port, kind, ""};
  return road;
}
// The one kind is used for the input and the output side alike.
SPATH_ROUTING Hop(const std::string& node, std::int32_t in, std::int32_t out, std::int32_t type = restype::kMatrix,
                  std::int32_t kind = sigtype::kHdmi) {
  return {node, type, in, kind, out, kind, ""};
}

class OccupancyTest : public SearchTest {
 protected:
  // Two inputs and one output: enough for two routes to enter at different inputs and compete for
  // output 1.
  void AddPassNode(const std::string& name, std::int32_t type, std::shared_ptr<CInportRule> rule = nullptr) {
    AddNode(graph, {name, type, "", {In(1, {sigtype::kHdmi}), In(2, {sigtype::kHdmi})}, {Out(1, {sigtype::kHdmi})}, rule});
  }
};

// One row per kind of node: a road through its input 1 and output 1 occupied five times, freed five
// times, then freed once more.
TEST_F(OccupancyTest, ConnectAndDisconnectAtTheCountsOfEachKind) {
  struct Row {
    std::string node;
    std::int32_t type;
    int connects;      // after five occupations
    int disconnects;   // after five releases
    int sixth;         // disconnects after a sixth release
    std::int32_t peak; // use count after five occupations
  };
  // The first two rows have the same type and differ only in name, yet five occupations connect
  // three times for one and five times for the other. The last two kinds are not counted at all,
  // so nothing is connected and their use count stays 0.
  const std::vector<Row> rows{
      {"ZEMB_MATRIX.plain", restype::kMatrix, 3, 1, 2, 5},
      {"Audio|ZEMB_PROCESSOR.p", restype::kMatrix, 5, 1, 2, 5},
      {"ZEMB_NDECOLLATOR.d", restype::kNDecollator, 5, 1, 1, 5},
      {"1|ZEMB_UNIT.u", restype::kUnitNDecollator, 5, 1, 1, 5},
      {"ZEMB_DVS.v", restype::kDvs, 0, 0, 0, 0},
      {"ZEMB_PREVIEW.p", restype::kPreview, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.node);
    Log().calls.clear();
    AddPassNode(row.node, row.type);
    const SPATH_ROAD_LIST road{Road("ZEMB_SIGNAL.s", {Hop(row.node, 1, 1, row.type)}, "ZEMB_MDEVICE.w", 1)};
    // Each pass occupies the same output from the same input again, so the use count climbs to 5
    // where the kind is counted.
    for (int i = 0; i < 5; ++i) graph.SetRoutesInUse(road, nullptr, false);
    EXPECT_EQ(Log().Count("connect", row.node), row.connects);
    EXPECT_EQ(UseCount(row.node, 1), row.peak);
    for (int i = 0; i < 5; ++i) graph.SetRoutesInUse(road, nullptr, true);
    EXPECT_EQ(Log().Count("disconnect", row.node), row.disconnects);
    EXPECT_EQ(UseCount(row.node, 1), 0);
    // One release too many must not push the count below 0. The two matrix rows still send a
    // second disconnect here, while the decollators, with no input left in ownerCounts, stay at
    // one.
    graph.SetRoutesInUse(road, nullptr, true);
    EXPECT_EQ(Log().Count("disconnect", row.node), row.sixth);
    EXPECT_EQ(UseCount(row.node, 1), 0);
    // A fully released output must forget its owner as well as its count: -1 means that no input
    // holds it.
    const auto link = graph.FindDevice(row.node)->GetOutLink(1);
    EXPECT_EQ(link->ownerInput, -1);
    EXPECT_TRUE(link->ownerCounts.empty());
  }
}

TEST_F(OccupancyTest, DecollatorCountsPerInputAndDisconnectsEachInputOnce) {
  // Both roads leave through output 1 but enter at inputs 1 and 2, so the output has two owners at
  // once.
  AddPassNode("ZEMB_NDECOLLATOR.d", restype::kNDecollator);
  const SPATH_ROAD_LIST roads{Road("ZEMB_SIGNAL.a", {Hop("ZEMB_NDECOLLATOR.d", 1, 1, restype::kNDecollator)}, "W", 1),
                              Road("ZEMB_SIGNAL.b", {Hop("ZEMB_NDECOLLATOR.d", 2, 1, restype::kNDecollator)}, "W", 2)};
  graph.SetRoutesInUse(roads, nullptr, false);
  const auto link = graph.FindDevice("ZEMB_NDECOLLATOR.d")->GetOutLink(1);
  EXPECT_EQ(link->ownerCounts, (PortMap<std::int32_t>{{1, 1}, {2, 1}}));
  graph.SetRoutesInUse(SPATH_ROAD_LIST{roads[0]}, nullptr, true);
  // The use count drops from 2 to 1, and input 1 is disconnected at once although input 2 still
  // uses the output. Waiting for the count to reach 0 would leave input 1 connected.
  EXPECT_EQ(link->useCount, 1);
  EXPECT_EQ(Log().Count("disconnect", "ZEMB_NDECOLLATOR.d"), 1);
  graph.SetRoutesInUse(SPATH_ROAD_LIST{roads[1]}, nullptr, true);
  EXPECT_EQ(Log().Count("disconnect", "ZEMB_NDECOLLATOR.d"), 2);
  // The entry of an input goes away with its last route; it does not stay behind as a zero.
  EXPECT_TRUE(link->ownerCounts.empty());
}

TEST_F(OccupancyTest, RulesHearEveryStepAndHoldNoCountAfterRelease) {
  auto rule = std::make_shared<ScriptedInportRule>();
  auto destinationRule = std::make_shared<ScriptedInportRule>();
  // This rule belongs to a model, here the one given to ZEMB_MATRIX.box, while the other two
  // belong to the inputs of a single node.
  auto boxRule = std::make_shared<ScriptedDeviceRule>("OCC-BOX");
  graph.RegisterRules({boxRule});
  AddNode(graph, {"ZEMB_MATRIX.box", restype::kMatrix, "OCC-BOX", {In(1, {sigtype::kHdmi})}, {Out(1, {sigtype::kIpVideo})}});
  AddNode(graph, {"ZEMB_MATRIX.m", restype::kMatrix, "", {In(1, {sigtype::kIpVideo})}, {Out(1, {sigtype::kIpVideo})}, rule});
  AddNode(graph, {"ZEMB_MDEVICE.w", restype::kMDevice, "", {In(7, {sigtype::kIpVideo})}, {}, destinationRule});
  SPATH_ROAD road = Road("ZEMB_SIGNAL.s", {Hop("ZEMB_MATRIX.box", 1, 1), Hop("ZEMB_MATRIX.m", 1, 1, restype::kMatrix, sigtype::kIpVideo)},
                         "ZEMB_MDEVICE.w", 7, sigtype::kIpVideo);
  // The same road twice, so one call must raise every count to 2 and one release must bring it
  // back.
  const SPATH_ROAD_LIST roads{road, road};
  graph.SetRoutesInUse(roads, nullptr, false);
  EXPECT_EQ(rule->counts, (std::map<std::int32_t, std::int32_t>{{1, 2}}));
  EXPECT_EQ(destinationRule->counts, (std::map<std::int32_t, std::int32_t>{{7, 2}}));
  // IP video enters the matrix and the wall device: the box's rule hears of both (the hop's upstream is the
  // box; the destination's upstream is the matrix, whose model has no rule).
  EXPECT_EQ(boxRule->counts, (std::map<std::string, std::int32_t>{{"ZEMB_MATRIX.box", 2}}));
  EXPECT_EQ(Log().Count("taken", "ZEMB_MATRIX.m"), 2);
  graph.SetRoutesInUse(roads, nullptr, true);
  // The maps must be empty, not hold zeros: a rule that tests for the presence of a key would
  // otherwise still see a route.
  EXPECT_TRUE(rule->counts.empty());
  EXPECT_TRUE(destinationRule->counts.empty());
  EXPECT_TRUE(boxRule->counts.empty());
  EXPECT_EQ(Log().Count("released", "ZEMB_MATRIX.m"), 2);
  EXPECT_EQ(UseCount("ZEMB_MATRIX.box", 1), 0);
  EXPECT_EQ(UseCount("ZEMB_MATRIX.m", 1), 0);
}

TEST_F(OccupancyTest, RemovedHopStillFeedsTheNextHopAndMissingDestinationIsSkipped) {
  auto rule = std::make_shared<ScriptedInportRule>();
  AddPassNode("ZEMB_MATRIX.gone", restype::kMatrix);
  AddPassNode("ZEMB_MATRIX.m", restype::kMatrix, rule);
  // The road below still names this node, as happens when a device disappears while a route
  // through it is open.
  graph.RemoveDevice("ZEMB_MATRIX.gone");
  const SPATH_ROAD_LIST road{
      Road("ZEMB_SIGNAL.s", {Hop("ZEMB_MATRIX.gone", 1, 1), Hop("ZEMB_MATRIX.m", 1, 1)}, "ZEMB_MDEVICE.none", 1)};
  graph.SetRoutesInUse(road, nullptr, false);
  EXPECT_EQ(UseCount("ZEMB_MATRIX.m", 1), 1);
  // The rule is told the name of the removed hop, so the upstream of a hop comes from the road and
  // does not depend on the graph still having that node.
  EXPECT_EQ(rule->occupiedSources, std::vector<std::string>{"ZEMB_MATRIX.gone"});
  graph.SetRoutesInUse(road, nullptr, true);
  EXPECT_EQ(UseCount("ZEMB_MATRIX.m", 1), 0);
}

TEST_F(OccupancyTest, HopWithoutInputCountsButTellsNobody) {
  AddPassNode("ZEMB_MATRIX.m", restype::kMatrix);
  // An input of -1 means the road does not say where the hop is entered.
  const SPATH_ROAD_LIST road{Road("ZEMB_SIGNAL.s", {Hop("ZEMB_MATRIX.m", -1, 1)}, "W", 1)};
  graph.SetRoutesInUse(road, nullptr, false);
  EXPECT_EQ(UseCount("ZEMB_MATRIX.m", 1), 1);
  // With no input there is no owner to record and no input to connect, so only the use count
  // moves, and the release is just as silent.
  EXPECT_EQ(graph.FindDevice("ZEMB_MATRIX.m")->GetOutLink(1)->ownerInput, -1);
  EXPECT_TRUE(Log().calls.empty());
  graph.SetRoutesInUse(road, nullptr, true);
  EXPECT_TRUE(Log().calls.empty());
}

TEST_F(OccupancyTest, ReleasingTheLastRouteOfADistributorForgetsItsOutputCount) {
  static int asked = 0;
  // A static keeps its value if the test is run again in the same process, so it is set back here.
  asked = 0;
  AddNode(graph, {"ZEMB_DISTRIBUTOR.d", restype::kDistributor, "", {In(1, {sigtype::kHdmi})},
                  {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kHdmi})}, nullptr,
                  [](const std::string&, std::int32_t) { return ++asked, 3; }});
  auto node = graph.FindDevice("ZEMB_DISTRIBUTOR.d");
  EXPECT_EQ(node->GetOutputCount(1), 3);
  const SPATH_ROAD_LIST road{Road("ZEMB_SIGNAL.s", {Hop("ZEMB_DISTRIBUTOR.d", 1, 1, restype::kDistributor)}, "W", 1)};
  graph.SetRoutesInUse(road, nullptr, false);
  EXPECT_EQ(node->GetOutputCount(1), 3);
  // Occupying the route keeps the remembered count: the callback ran for the first query only.
  EXPECT_EQ(asked, 1);
  graph.SetRoutesInUse(road, nullptr, true);
  EXPECT_EQ(node->GetOutputCount(1), 3);
  // The use count of output 1 fell to 0, so the remembered 3 was dropped and the callback had to
  // be asked a second time.
  EXPECT_EQ(asked, 2);
}

TEST_F(OccupancyTest, TheThreeRouteFormsOccupyAlike) {
  AddPassNode("ZEMB_MATRIX.m", restype::kMatrix);
  SPATH_ROAD road = Road("ZEMB_SIGNAL.s", {Hop("ZEMB_MATRIX.m", 1, 1)}, "W", 1);
  // The null entry must be skipped, not dereferenced, and adds nothing to the count.
  graph.SetRoutesInUse3({&road, nullptr}, nullptr, false);
  // The view only points into road, which therefore has to outlive it and must not have its hops
  // reallocated meanwhile.
  SPATH_ROAD_REF view{&road.src, nullptr, {&road.routing[0]}};
  graph.SetRoutesInUse2({view}, nullptr, false);
  // One from the list of pointers and one from the view: both forms work on the same counter.
  EXPECT_EQ(UseCount("ZEMB_MATRIX.m", 1), 2);
  graph.SetRoutesInUse2({view}, nullptr, true);
  graph.SetRoutesInUse3({&road}, nullptr, true);
  EXPECT_EQ(UseCount("ZEMB_MATRIX.m", 1), 0);
}

}  // namespace spathgraph_occupancy_test
