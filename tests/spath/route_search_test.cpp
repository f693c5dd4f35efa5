// Route searches on installations shaped as the description builders shape them: signals, matrices and
// display units.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder_fixture.h"
#include "route_fixture.h"
#include "spath/device_services.h"
#include "spath/switch_operations.h"
#include "spathgraph/callback_context.h"
#include "spathgraph/route_trace.h"
#include "spathgraph/search_target.h"

namespace spath_route_search_test {

using Routes = std::vector<std::string>;
constexpr RESULT_PAIR kSuccess{0, result_module::kSignalPath};
constexpr RESULT_PAIR kNoRoute{0x1003, result_module::kSignalPath};
const std::string kSignal = "ZEMB_SIGNAL.s";
const std::string kMatrix = "ZEMB_MATRIX.m";

std::string Unit(std::int32_t x, std::int32_t y) { return "ZEMB_UNIT.u" + std::to_string(x) + std::to_string(y); }

// A display-unit library that reports a capability for the interface inputs of every unit.
class FixedCapabilityLibrary : public ISPathCubeLibrary {
 public:
  explicit FixedCapabilityLibrary(std::int32_t capability) : capability_(capability) {}
  std::int32_t GetCubeResolutionInfo(const std::string&, std::int32_t flag, std::uint8_t) override {
    return flag == 1 ? capability_ : 1;
  }

 private:
  std::int32_t capability_;
};

class WallSearchTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    host.AddSignal(kSignal, sigtype::kHdmi, "CAM");
  }
  void TearDown() override {
    SetSPathCubeLibrary(nullptr);
    GraphTest::TearDown();
  }
  // A matrix of 16 whose input 1 carries the signal, and a wall of columns x rows units, unit (x, y) fed
  // from matrix output y * columns + x + 1.
  void BuildWall(std::int32_t columns, std::int32_t rows, bool reversed = false) {
    for (std::int32_t y = 0; y < rows; ++y) {
      for (std::int32_t x = 0; x < columns; ++x) {
        installation.Add(SimpleUnit(Unit(x, y), x, y, {kMatrix, restype::kMatrix, y * columns + x + 1}));
      }
    }
    installation.AddSquareMatrix(kMatrix, 16, {{kSignal, restype::kSignal, -1}});
    SPATH_DESCRIPTION_LIST& batch = installation.Batch();
    if (reversed) std::reverse(batch.begin(), batch.end());
    graph.AddMissingDevices(batch);
    graph.AddDevices(batch);
  }
  BuiltInstallation installation;
  std::vector<std::string> Windows(std::int32_t columns, std::int32_t rows) {
    std::vector<std::string> windows;
    for (std::int32_t y = 0; y < rows; ++y) {
      for (std::int32_t x = 0; x < columns; ++x) windows.push_back(Unit(x, y));
    }
    return windows;
  }
};

// A "T-707" unit at column 1, row 2 of a wall, its DRGB input 2 cabled by the default configuration to
// output 3 of a matrix whose input 2 carries the signal.
TEST_F(WallSearchTest, OneUnitRoadRunsThroughTheMatrixTheInterfaceAndTheLoop) {
  std::vector<std::shared_ptr<CUBE_RESOURCE>> units{MakeWallUnit("COM3", "T-707", 2, 1, 3, 4)};
  std::int32_t output = 3;
  ApplyDefaultChannels(units, kMatrix, output);
  const std::string unit = units[0]->oid;
  installation.Add(units[0]);
  installation.AddSquareMatrix(kMatrix, 4, {{}, {kSignal, restype::kSignal, -1}}, sigtype::kDrgb);
  installation.Into(graph);

  WindowSearch search;
  EXPECT_EQ(search.FromSignal(kSignal, Sinks({unit})), kSuccess);
  // Input 2 reaches signal channel 0 (port 0x100 in the unit's space), window channel 128 (0x80).
  EXPECT_EQ(Described(search.routes), Routes{kSignal + " | " + kMatrix + ":2>3 INTERFACE|" + unit + ":2010102>2010100 LOOP|" +
                                             unit + ":2010100>2010080 | " + unit + ":2010080"});
  const SPATH_ROAD& road = search.routes.front();
  EXPECT_EQ(road.src, (SPATH_ROAD_END{kSignal, restype::kSignal, -1, sigtype::kHdmi, "CAM"}));
  EXPECT_EQ(road.dest, (SPATH_ROAD_END{unit, restype::kUnitWnd, 0x02010080, sigtype::kDrgb, ""}));
  EXPECT_EQ(road.routing[0].type, restype::kMatrix);
  EXPECT_EQ(road.routing[0].model, "MX-4");
  EXPECT_EQ(road.routing[1].type, restype::kUnitInterface);
  EXPECT_EQ(road.routing[2].type, restype::kUnitLoop);

  // The loop and the interface were candidates of the window, and did not hide its source.
  EXPECT_EQ(CollectRouteCandidates({graph.FindDevice(unit)}, {unit}),
            (SPathNodeSet{graph.FindDevice("INTERFACE|" + unit).get(), graph.FindDevice("LOOP|" + unit).get()}));

  // The search holds the route's outputs until the request lets them go.
  EXPECT_EQ(UseCounts(), (std::map<std::string, std::int32_t>{{kMatrix + ":3", 1},
                                                              {"INTERFACE|" + unit + ":" + std::to_string(0x02010100), 1},
                                                              {"LOOP|" + unit + ":" + std::to_string(0x02010080), 1}}));
  search.Release();
  EXPECT_TRUE(UseCounts().empty());
}

TEST_F(WallSearchTest, SignalEndIsPortMinusOneComparedAsA32BitPattern) {
  BuildWall(1, 1);
  for (const auto& [port, found] : {std::pair{0xFFFFFFFFu, true}, std::pair{0u, false}, std::pair{1u, false}}) {
    WindowSearch search;
    const SPATH_PORT_KEY source{kSignal, port, 0};
    const RESULT_PAIR result = SearchSinksByKind(graph, nullptr, source, Sinks({Unit(0, 0)}), search.routes,
                                                 search.dead, search.failed, search.holds);
    EXPECT_EQ(result, found ? kSuccess : kNoRoute) << port;
    if (found) {
      EXPECT_EQ(search.routes[0].src.channel, -1);
      EXPECT_EQ(search.routes[0].src.type, restype::kSignal);
      EXPECT_EQ(search.routes[0].src.channeloutput, sigtype::kHdmi);
    }
  }
}

TEST_F(WallSearchTest, FullWallWindowServesEverySinkAndOccupancyRecordsTheSwitching) {
  BuildWall(3, 3);
  WindowSearch search;
  EXPECT_EQ(search.FromSignal(kSignal, Sinks(Windows(3, 3))), kSuccess);
  ASSERT_EQ(search.routes.size(), 9u);
  // One road per window, in the order of the windows' names; each from matrix input 1 to its own output.
  std::vector<std::string> names = Windows(3, 3);
  std::sort(names.begin(), names.end());
  for (std::size_t i = 0; i < 9; ++i) {
    const SPATH_ROAD& road = search.routes[i];
    EXPECT_EQ(road.dest.oid, names[i]);
    const std::int32_t x = names[i][11] - '0';
    const std::int32_t y = names[i][12] - '0';
    ASSERT_EQ(road.routing.size(), 3u);
    EXPECT_EQ(road.routing[0].inport, 1);
    EXPECT_EQ(road.routing[0].outport, y * 3 + x + 1);
    EXPECT_EQ(road.routing[2].oid, "LOOP|" + names[i]);
  }
  search.Release();

  SPATH_SWITCH_MAP controller;
  SPATH_SWITCH_MAP interfaces;
  SPATH_SWITCH_MAP loops;
  SPATH_CALLBACK_CONTEXT context;
  context.tables[spath_table::kController] = &controller;
  context.tables[spath_table::kInterface] = &interfaces;
  context.tables[spath_table::kLoop] = &loops;
  graph.SetRoutesInUse(search.routes, &context, false);
  EXPECT_EQ(controller, (SPATH_SWITCH_MAP{{kMatrix, {{1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}}}));
  EXPECT_EQ(interfaces.size(), 9u);
  EXPECT_EQ(loops.size(), 9u);
  EXPECT_EQ(UseCounts().size(), 27u);
  graph.SetRoutesInUse(search.routes, nullptr, true);
  EXPECT_TRUE(UseCounts().empty());
}

TEST_F(WallSearchTest, FailedSearchLeavesEveryUseCountWhereItWas) {
  BuildWall(3, 1);
  // One window is open already: its route stays occupied throughout.
  WindowSearch first;
  ASSERT_EQ(first.FromSignal(kSignal, Sinks({Unit(2, 0)})), kSuccess);
  first.Release();
  graph.SetRoutesInUse(first.routes, nullptr, false);
  const auto before = UseCounts();

  // Unit (1, 0) is cabled to a matrix output that nothing can feed with the signal.
  BuiltInstallation change;
  change.Add(SimpleUnit(Unit(1, 0), 1, 0, {"ZEMB_MATRIX.empty", restype::kMatrix, 1}));
  change.AddSquareMatrix("ZEMB_MATRIX.empty", 2, {});
  change.Into(graph);
  WindowSearch failing;
  EXPECT_EQ(failing.FromSignal(kSignal, Sinks({Unit(0, 0), Unit(1, 0)})), kNoRoute);
  EXPECT_TRUE(failing.routes.empty());
  failing.Release();
  EXPECT_EQ(UseCounts(), before);
  graph.SetRoutesInUse(first.routes, nullptr, true);
  EXPECT_TRUE(UseCounts().empty());
}

TEST_F(WallSearchTest, RoadsDoNotDependOnWhereNodesLiveInMemory) {
  Routes runs[2];
  for (const bool reversed : {false, true}) {
    graph.ClearGraph();
    graph.Init(host.Lookup());
    installation = BuiltInstallation();
    // Other allocations in between move the nodes elsewhere.
    std::vector<std::unique_ptr<char[]>> spacers;
    for (int i = 0; i < 64; ++i) spacers.push_back(std::make_unique<char[]>(reversed ? 97 : 13));
    BuildWall(4, 2, reversed);
    WindowSearch search;
    ASSERT_EQ(search.FromSignal(kSignal, Sinks(Windows(4, 2))), kSuccess);
    runs[reversed] = Described(search.routes);
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(WallSearchTest, InterfaceInputCarryingThreeRoutesGivesTwoExtensionRoutes) {
  FixedCapabilityLibrary library(3);
  SetSPathCubeLibrary(&library);
  auto unit = SimpleUnit("ZEMB_UNIT.u", 0, 0, {kMatrix, restype::kMatrix, 1});
  unit->wndchannel = {Out(1, {sigtype::kHdmi}, {1}), Out(2, {sigtype::kHdmi}, {1}), Out(3, {sigtype::kHdmi}, {1})};
  installation.Add(unit);
  installation.AddSquareMatrix(kMatrix, 2, {{kSignal, restype::kSignal, -1}});
  installation.Into(graph);

  WindowSearch search;
  EXPECT_EQ(search.FromSignal(kSignal, Sinks({"ZEMB_UNIT.u"})), kSuccess);
  // Each extension route has the window route's source and every hop up to the interface.
  const std::string prefix = kSignal + " | " + kMatrix + ":1>1 INTERFACE|ZEMB_UNIT.u:101>101 LOOP|ZEMB_UNIT.u:101>";
  EXPECT_EQ(Described(search.routes),
            (Routes{prefix + "2 | ZEMB_UNIT.u:2", prefix + "3 | ZEMB_UNIT.u:3", prefix + "1 | ZEMB_UNIT.u:1"}));
  EXPECT_EQ(UseCounts().size(), 5u);
  search.Release();
  EXPECT_TRUE(UseCounts().empty());
}

TEST_F(WallSearchTest, ProcessorSinksShareTheFirstRoutesProcessorInput) {
  const std::string processor = "ZEMB_PROCESSOR.p";
  installation.AddSquareMatrix(kMatrix, 2, {{kSignal, restype::kSignal, -1}});
  SPATH_DESCRIPTION_LIST& batch = installation.Batch();
  // The processor and its displays by hand: one input, one display per output.
  auto node = std::make_unique<MySPathDevice<SPathProcessor>>("Morvane Wux", processor);
  node->ownInputs = {In(1, {sigtype::kHdmi}, {{kMatrix, restype::kMatrix, 1}})};
  for (std::int32_t i = 1; i <= 2; ++i) {
    const std::int32_t port = static_cast<std::int32_t>(0xF0000100u | static_cast<std::uint32_t>(i));
    node->ownOutputs.push_back(Out(port, {sigtype::kDrgb}));
    auto display = std::make_unique<MySPathDevice<SPathProcDisplay>>("Morvane Wux", restype::kBhProcDisplay,
                                                                      "10.0.0.1:1-" + std::to_string(i) + "|" + processor);
    display->ownInputs = {In(1, {sigtype::kDrgb}, {{processor, restype::kProcessor, port}})};
    batch.push_back(std::move(display));
  }
  batch.push_back(std::move(node));
  graph.AddMissingDevices(batch);
  graph.AddDevices(batch);

  WindowSearch search;
  EXPECT_EQ(search.FromSignal(kSignal, Sinks({"10.0.0.1:1-1|" + processor, "10.0.0.1:1-2|" + processor})), kSuccess);
  EXPECT_EQ(Described(search.routes),
            (Routes{kSignal + " | " + kMatrix + ":1>1 " + processor + ":1>f0000101 | 10.0.0.1:1-1|" + processor + ":1",
                    kSignal + " | " + kMatrix + ":1>1 " + processor + ":1>f0000102 | 10.0.0.1:1-2|" + processor + ":1"}));
  EXPECT_EQ(search.routes[1].routing[1].inportoutput, sigtype::kHdmi);
  EXPECT_EQ(UseCounts().size(), 3u);
  search.Release();
  EXPECT_TRUE(UseCounts().empty());
}

TEST_F(WallSearchTest, PassOrdersUnitRoutesAmongAGenericSinksForkAndOwnRoutes) {
  BuildWall(1, 1);
  // A multi-device wall fed by a distributor whose input feeds two outputs together.
  SPATH_DESCRIPTION_LIST batch;
  auto distributor = std::make_unique<MySPathDevice<SPathDistributor>>("", restype::kDistributor, "ZEMB_DISTRIBUTOR.d");
  distributor->outputCapacity = FixedCapacityTwo;
  distributor->ownInputs = {In(1, {sigtype::kHdmi}, {{kMatrix, restype::kMatrix, 9}})};
  distributor->ownOutputs = {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kHdmi})};
  auto multi = std::make_unique<MySPathDevice<SPathSwitchDevice>>("", restype::kMDevice, "ZEMB_MDEVICE.w");
  multi->ownInputs = {In(1, {sigtype::kHdmi}, {{"ZEMB_DISTRIBUTOR.d", restype::kDistributor, 1}}),
                      In(2, {sigtype::kHdmi}, {{"ZEMB_DISTRIBUTOR.d", restype::kDistributor, 2}})};
  batch.push_back(std::move(distributor));
  batch.push_back(std::move(multi));
  graph.AddMissingDevices(batch);
  graph.AddDevices(batch);

  WindowSearch search;
  EXPECT_EQ(search.FromSignal(kSignal, Sinks({Unit(0, 0), "ZEMB_MDEVICE.w"})), kSuccess);
  const std::string wall = kSignal + " | " + kMatrix + ":1>9 ZEMB_DISTRIBUTOR.d:1>";
  EXPECT_EQ(Described(search.routes),
            (Routes{wall + "2 | ZEMB_MDEVICE.w:2",
                    kSignal + " | " + kMatrix + ":1>1 INTERFACE|ZEMB_UNIT.u00:101>101 LOOP|ZEMB_UNIT.u00:101>1 | ZEMB_UNIT.u00:1",
                    wall + "1 | ZEMB_MDEVICE.w:1"}));
}

TEST_F(WallSearchTest, InnerSinksAreSearchedAtTheirInputAndAFailedOneIsRecorded) {
  BuildWall(2, 1);
  const SPathSignalTarget target(nullptr, kSignal, 0xFFFFFFFFu);
  WindowSearch search;
  const std::int32_t window = BuiltInstallation::Base(1, 0) | 1;
  EXPECT_EQ(SearchInnerSinksTo(graph, target, {{Unit(1, 0), window}}, search.routes, search.dead, search.failed,
                               search.holds),
            kSuccess);
  EXPECT_EQ(search.routes.size(), 1u);
  // The same window channel again: its loop output is held now.
  EXPECT_EQ(SearchInnerSinksTo(graph, target, {{Unit(0, 0), 1}, {Unit(1, 0), window}}, search.routes, search.dead,
                               search.failed, search.holds),
            kNoRoute);
  EXPECT_TRUE(search.routes.empty());
  EXPECT_TRUE(search.failed.count({graph.FindDevice(Unit(1, 0)).get(), window}));
}

// The default channel configuration of a one-unit "T-702" wall feeds the unit's DRGB/LOOP input 4 from the
// unit's own loop output; its VIDEO input 3 is cabled to the matrix that carries the signal.
class LoopedUnitTest : public WallSearchTest {
 protected:
  void SetUp() override {
    WallSearchTest::SetUp();
    StoredWall wall = MakeStoredWall("w", "COM4", "T-702", 1, 1);
    std::int32_t output = 1;
    ApplyDefaultChannels(wall.units, "", output);
    wall.units[0]->inport[3].headwater = {{kMatrix, restype::kMatrix, 1}};
    unit = wall.units[0]->oid;
    installation.Add(wall.units[0]);
    installation.AddSquareMatrix(kMatrix, 2, {{kSignal, restype::kSignal, -1}}, sigtype::kVideo);
    installation.Into(graph);
  }
  std::string unit;
};

TEST_F(LoopedUnitTest, CablingLoopIsAsBuilt) {
  EXPECT_EQ(SourcesOf(*graph.FindDevice("INTERFACE|" + unit), 0x104), std::vector<std::string>{"LOOP|" + unit + ":256"});
}

TEST_F(LoopedUnitTest, SearchesEndOnTheLoop) {
  WindowSearch search;
  EXPECT_EQ(search.FromSignal(kSignal, Sinks({unit})), kSuccess);
  EXPECT_EQ(Described(search.routes), Routes{kSignal + " | " + kMatrix + ":1>1 INTERFACE|" + unit + ":103>100 LOOP|" + unit +
                                             ":100>80 | " + unit + ":80"});
  search.Release();
  WindowSearch missing;
  EXPECT_EQ(missing.FromSignal("ZEMB_SIGNAL.none", Sinks({unit})), kNoRoute);
}

TEST_F(LoopedUnitTest, TracingIsPureAndEndsOnTheLoop) {
  // The window's route, and a route that takes input 4 round the unit's own loop: signal channel 1 out
  // to the loop output that feeds input 4 again.
  WindowSearch search;
  ASSERT_EQ(search.FromSignal(kSignal, Sinks({unit})), kSuccess);
  search.Release();
  SPATH_ROAD round;
  round.src = {kSignal, restype::kSignal, -1, sigtype::kVideo, ""};
  round.routing = {{"INTERFACE|" + unit, restype::kUnitInterface, 0x104, sigtype::kDrgb, 0x101, sigtype::kDrgb, ""},
                   {"LOOP|" + unit, restype::kUnitLoop, 0x101, sigtype::kDrgb, 0x100, sigtype::kLoop, ""}};
  round.dest = {"INTERFACE|" + unit, restype::kUnitInterface, 0x104, sigtype::kLoop, ""};
  SPATH_ROAD_LIST roads = search.routes;
  roads.push_back(round);
  graph.SetRoutesInUse(roads, nullptr, false);
  const auto before = UseCounts();

  SPATH_ROAD_LIST traced;
  graph.TraceRouteAtPort(unit, 0x80, traced);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(Described(traced), Described(search.routes));
  traced.clear();
  graph.TraceRouteAtPort("INTERFACE|" + unit, 0x104, traced);
  ASSERT_EQ(traced.size(), 1u);
  // Up through the loop output and the signal channel, and no further than the loop output met again.
  EXPECT_EQ(Described(traced), Routes{"LOOP|" + unit + " | INTERFACE|" + unit + ":104>101 LOOP|" + unit +
                                      ":101>100 | INTERFACE|" + unit + ":104"});
  std::string signal;
  EXPECT_TRUE(graph.GetPortSignalName(signal, "INTERFACE|" + unit, 0x104));
  EXPECT_EQ(signal, kSignal);
  std::int32_t out = 0;
  EXPECT_FALSE(IsSignalOnOutput(*graph.FindDevice("LOOP|" + unit), "ZEMB_SIGNAL.none", -1, out));
  EXPECT_EQ(UseCounts(), before);
  graph.SetRoutesInUse(roads, nullptr, true);
  EXPECT_TRUE(UseCounts().empty());
}

}  // namespace spath_route_search_test
