// Opening windows: phases and pauses, z-order, kept identifiers, the finder switched off, preemption,
// and style calls that fail.
#include "open_close_fixture.h"
#include "wall/wall_codes.h"

namespace {

using Calls = std::vector<std::string>;

TEST_F(OpenCloseTest, AUnitWindowOpensInTheFixedPhasesWithTheirPauses) {
  const auto wall = UnitWall();
  controllers.delays = {{kMatrix, 40}};
  trace.Clear();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].status.Succeeded());  // the library's answer to the positioning
  const Calls expected{
      // stop phase (nothing leaves)
      "unit-begin", "plugins-begin", "plugins-end 0 0", "unit-end 1",
      // matrices, then the longest controller delay once
      "switch ZEMB_MATRIX.m 1->1", "sleep 40",
      // open phase
      "unit-begin", "plugins-begin", "SwitchInner 0,0 port 1 input 1 wnd " + std::to_string(DevId(*wall)),
      "SetSignal 0,0 port 1 input 1 kind 0 params 0",
      "SetWndPosition wnd " + std::to_string(DevId(*wall)) + " units 1 style 32", "plugins-end 0 0", "unit-end 0",
      // parameter phase
      "unit-begin", "plugins-begin", "plugins-end 0 0", "unit-end 0", "sleep 100",
      // show phase
      "unit-begin", "plugins-begin", "WinImageSetTop wnd " + std::to_string(DevId(*wall)),
      "WinImageShow wnd " + std::to_string(DevId(*wall)), "end 0 1", "unit-end 0",
      // close-later phase (nothing to close)
      "unit-begin", "unit-end 1"};
  EXPECT_EQ(trace.Calls(), expected);
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_OPEN_WINDOW}));
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{results[0].handle}));
}

// Each window asks the controllers to switch on its own, in the order of the requests, though a later one
// comes on a lower matrix input; the longest delay of all is slept once.
TEST_F(OpenCloseTest, EachWindowSwitchesTheMatricesInTurnAndTheLongestDelayIsSleptOnce) {
  const auto wall = UnitWall();
  controllers.delays = {{kMatrix, 70}, {"ZEMB_MATRIX.other", 90}};
  controllers.inputDelays = {{std::string(kMatrix) + " 1", 120}};
  ASSERT_EQ(Open(*wall, {UnitRequest(3, 0, 0), UnitRequest(1, 0, 1)}), wallcode::kOk);
  EXPECT_EQ(controllers.log.Calls(), (Calls{"switch ZEMB_MATRIX.m 3->1", "switch ZEMB_MATRIX.m 1->2"}));
  EXPECT_EQ(clock.slept, (std::vector<std::int32_t>{120, 100}));
  // Controllers report no failures into the windows' results: the items are the library's and processors'.
  for (const auto& result : results) {
    for (const auto& item : result.items) EXPECT_NE(item.name, "switch");
  }
}

// The controllers are told of the matrices of all the windows an opening switches, and a closing releases, before
// the first switch or release: what they wait for first (a connect) is begun for all of them together.
TEST_F(OpenCloseTest, TheControllersHearOfTheMatricesOfAllTheWindowsBeforeTheFirstSwitchOrRelease) {
  using Reached = std::vector<std::pair<std::string, std::size_t>>;
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(3, 0, 0), UnitRequest(1, 0, 1)}), wallcode::kOk);
  ASSERT_EQ(controllers.log.Calls().size(), 2u);
  ASSERT_GE(controllers.reached.size(), 2u);
  EXPECT_EQ(Reached(controllers.reached.begin(), controllers.reached.begin() + 2), (Reached{{kMatrix, 0}, {kMatrix, 0}}));

  controllers.log.Clear();
  controllers.reached.clear();
  const std::int32_t first = results.at(0).handle, second = results.at(1).handle;
  ASSERT_EQ(Close(*wall, {first, second}), wallcode::kOk);
  EXPECT_EQ(controllers.log.Calls().size(), 2u);
  EXPECT_EQ(controllers.reached, (Reached{{kMatrix, 0}, {kMatrix, 0}}));
}

TEST_F(OpenCloseTest, WithTheFinderOffEveryRequestFailsAndNoDeviceIsTouched) {
  const auto wall = UnitWall();
  graph.enabled = false;
  trace.Clear();
  EXPECT_EQ(Open(*wall, {UnitRequest(1, 0, 0), UnitRequest(2, 0, 1)}), wallcode::kPartly);
  ASSERT_EQ(results.size(), 2u);
  for (const auto& result : results) EXPECT_EQ(result.status, wallcode::Result(wallcode::kFinderDisabled));
  EXPECT_TRUE(trace.Calls().empty());
  EXPECT_TRUE(MessageCodes().empty());
  EXPECT_EQ(graph.searches, 0);
}

TEST_F(OpenCloseTest, RejectedRequestsReportTheirCodesAndTheOthersStillOpen) {
  const auto wall = UnitWall();
  auto preview = UnitRequest(1, 0, 0, 1);
  preview.type = wndtype::kPreview;
  auto noTarget = UnitRequest(2, 0, 1, 2);
  noTarget.spathroad.front().src = {};
  auto unknown = UnitRequest(3, 1, 0, 3);
  unknown.spathroad.front().src.oid = "ZEMB_SIGNAL.nobody";
  EXPECT_EQ(Open(*wall, {preview, noTarget, unknown, UnitRequest(4, 1, 1, 4)}), wallcode::kPartly);
  std::map<std::int32_t, RESULT_PAIR> byIndex;
  for (const auto& result : results) byIndex[result.index] = result.status;
  EXPECT_EQ(byIndex[1], wallcode::Result(wallcode::kKindNotSupported));
  EXPECT_EQ(byIndex[2], wallcode::Result(wallcode::kNoRouteTarget));
  EXPECT_EQ(byIndex[3], wallcode::Result(wallcode::kResourceNotFound));
  EXPECT_TRUE(byIndex[4].Succeeded());
  EXPECT_EQ(Open(*wall, {}), wallcode::kOk);
}

TEST_F(OpenCloseTest, ProcessorWindowsOpenInZOrderAndEqualOrdersKeepTheRequestOrder) {
  const auto wall = ProcessorWall(3);
  processors.plugin = true;
  auto a = Request(11, wndtype::kDsp, {0, 0, 100, 100}, 1);
  a.zorder = 3;
  auto b = Request(12, wndtype::kDsp, {100, 0, 100, 100}, 2);
  b.zorder = 1;
  auto c = Request(13, wndtype::kDsp, {0, 100, 100, 100}, 3);
  c.zorder = 1;
  ASSERT_EQ(Open(*wall, {a, b, c}), wallcode::kOk);
  std::vector<std::string> rects;
  for (const auto& call : processors.log.Calls()) {
    if (call.rfind("OpenWnd", 0) == 0) rects.push_back(call.substr(call.find("rect ")));
  }
  EXPECT_EQ(rects, (std::vector<std::string>{"rect 100,0,100,100 style 32 kind 3", "rect 0,100,100,100 style 32 kind 3",
                                             "rect 0,0,100,100 style 32 kind 3"}));
}

TEST_F(OpenCloseTest, ARequestThatKeepsAnIdInAnotherPlaceReplacesTheWindowThatHadIt) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const std::int32_t oldDevId = DevId(*wall);
  poster.taken.clear();
  auto again = UnitRequest(2, 0, 1);
  again.handle = id;
  again.reqtext = "swap";
  ASSERT_EQ(Open(*wall, {again}), wallcode::kOk);
  EXPECT_EQ(results.at(0).handle, id);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{id}));
  EXPECT_NE(DevId(*wall), oldDevId);
  // Only the replacement is announced: the old window leaves silently, its id living on.
  ASSERT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_REPLACED_WINDOW}));
  EXPECT_EQ(static_cast<MSG_REPLACED_WND&>(*poster.taken[0]).reqtext, "swap");
  // The replacement opens shown; the old window was stopped (a call the library always fails) and closed.
  const Calls calls = cubeSdk.log.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "CloseLspWnd wnd " + std::to_string(oldDevId)), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetWndPosition wnd " + std::to_string(DevId(*wall)) + " units 1 style 33"),
            calls.end());
  EXPECT_EQ(cubeSdk.openWnds, (std::set<std::int32_t>{DevId(*wall)}));
}

TEST_F(OpenCloseTest, FailedStyleCallsShowInTheResultButNeverDecideTheOpen) {
  const auto wall = UnitWall();
  cubeSdk.answers = {{"WinImageSetTop", {0x1020, result_module::kUnitLibrary}},
                     {"WinImageShow", {0x1021, result_module::kUnitLibrary}}};
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  EXPECT_TRUE(results.at(0).status.Succeeded());
  std::set<std::uint32_t> codes;
  for (const auto& item : results[0].items) codes.insert(item.result.code);
  EXPECT_TRUE(codes.count(0x1020) && codes.count(0x1021));
  EXPECT_EQ(Handles(*wall).size(), 1u);

  // Re-routing it in place stops its picture first, which the library always fails: it is re-routed all the
  // same.
  auto again = UnitRequest(2, 0, 0);
  again.handle = results[0].handle;
  ASSERT_EQ(Open(*wall, {again}), wallcode::kOk);
  EXPECT_EQ(Handles(*wall).size(), 1u);
  EXPECT_EQ(cubeSdk.openWnds.size(), 1u);

  // Processor windows: a failing user message in the show phase keeps the window too.
  const auto processorWall = ProcessorWall(1);
  processors.plugin = true;
  processors.answers = {{"SendUserMsg", {0x55, result_module::kServer}}};
  ASSERT_EQ(Open(*processorWall, {Request(11, wndtype::kDsp, {0, 0, 100, 100})}), wallcode::kOk);
  EXPECT_EQ(results.at(0).status, wallcode::kOk);
  EXPECT_EQ(Handles(*processorWall).size(), 1u);
}

TEST_F(OpenCloseTest, ADeviceFailureDropsTheWindowAndGivesBackWhatItSwitched) {
  const auto wall = UnitWall();
  cubeSdk.answers = {{"SetWndPosition", {0x1001, result_module::kUnitLibrary}}};
  EXPECT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kPartly);
  EXPECT_EQ(results.at(0).status, (RESULT_PAIR{0x1001, result_module::kUnitLibrary}));
  EXPECT_TRUE(Handles(*wall).empty());
  EXPECT_TRUE(MessageCodes().empty());
  ExpectAllReleased("failed open");
}

// A processor that no plug-in serves answers without writing the item: the window must not count as opened
// with nothing shown. It gets the processor's answer, stays off the wall, is announced to nobody and gives
// back its routes; a window the same processor showed is still closed.
TEST_F(OpenCloseTest, AWindowOnAProcessorThatNoPlugInServesIsNotOpened) {
  const auto wall = ProcessorWall(2);
  EXPECT_EQ(Open(*wall, {Request(11, wndtype::kDsp, {0, 0, 100, 100})}), wallcode::kPartly);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, kNoProcessorPlugin);
  EXPECT_TRUE(Handles(*wall).empty());
  EXPECT_TRUE(MessageCodes().empty());
  EXPECT_TRUE(graph.AllFree());

  processors.plugin = true;
  ASSERT_EQ(Open(*wall, {Request(12, wndtype::kDsp, {0, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  processors.plugin = false;
  EXPECT_EQ(Close(*wall, {id}), wallcode::kOk);
  EXPECT_TRUE(Handles(*wall).empty());
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW}));
  EXPECT_TRUE(graph.AllFree());
}

// The same holds wherever a road needs a processor that no plug-in serves: a unit window whose road passes
// it (its channels), and a processor window fed through it as the collecting processor of a window shown on
// another processor (its window state and its collecting input). Each step that needs it keeps its answer.
TEST_F(OpenCloseTest, NoWindowOpensThroughAProcessorThatNoPlugInServes) {
  const std::string unserved = "ZEMB_PROCESSOR.C";
  const auto collector = MakeProcessor("C", "Morvane Rasmo");
  Fake().Put(collector);
  const auto unitWall = UnitWall();
  const auto processorWall = ProcessorWall(1);
  // Signal 6 reaches unit (0, 0) through the processor; signals 41 (IP video) and 42 reach the wall's
  // processor on its input 5 through the processor's input 1 and output 2.
  PutSignal(6);
  SPATH_ROAD unitRoad = UnitRoad(6, 0, 0);
  unitRoad.routing.insert(unitRoad.routing.begin(),
                          {unserved, restype::kProcessor, 6, sigtype::kHdmi, 6, sigtype::kHdmi, ""});
  graph.AddRoad(Signal(6), Unit(0, 0), unitRoad);
  for (const auto& [signal, type] : {std::pair{41, sigtype::kIpVideo}, std::pair{42, sigtype::kHdmi}}) {
    PutSignal(signal, type);
    SPATH_ROAD road;
    road.src = {Signal(signal), restype::kSignal, -1, type, ""};
    road.routing.push_back({unserved, restype::kProcessor, 1, type, 2, type, ""});
    road.routing.push_back({processorOid, restype::kProcessor, 5, type, 5, type, ""});
    road.dest = {processorOid, restype::kProcessor, 5, type, ""};
    graph.AddRoad(Signal(signal), processorOid, road);
  }
  processors.plugin = true;
  processors.unserved = {unserved};
  const struct {
    const char* road;
    CWall& wall;
    INNER_CREATE_WND_PARAM request;
    std::size_t unservedItems;  // the steps that needed the processor
  } cases[] = {
      {"unit window, processor on the road", *unitWall, UnitRequest(6, 0, 0), 1},
      {"IP-video window, collecting processor", *processorWall, Request(41, wndtype::kDnp, {0, 0, 100, 100}), 3},
      {"HDMI window, collecting processor", *processorWall, Request(42, wndtype::kDsp, {0, 0, 100, 100}), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    EXPECT_EQ(Open(c.wall, {c.request}), wallcode::kPartly);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, kNoProcessorPlugin);
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(results[0].items.begin(), results[0].items.end(),
                                                     [](const RESULT_ITEM& item) { return item.result == kNoProcessorPlugin; })),
              c.unservedItems);
    EXPECT_TRUE(Handles(c.wall).empty());
    EXPECT_TRUE(MessageCodes().empty());
    EXPECT_TRUE(graph.AllFree());
  }
}

TEST_F(OpenCloseTest, PreemptionTakesWindowsOfLowerOrEqualLevelsOnly) {
  WriteOptionFile(R"(<item oid="PREEMPTIVE" value="true"/>)");
  const auto wall = UnitWall();
  INNER_ONLINE_USER_RESOURCE high, low;
  high.oid = "ZEMB_CLIENT.high";
  high.level = 5;
  low.oid = "ZEMB_CLIENT.low";
  low.level = 3;
  // Unit (0, 0) shows signal 1; signal 2 on unit (0, 1) shares no output; a second window on (0, 0) needs
  // the matrix output the first one holds.
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}, &high), wallcode::kOk);
  const std::int32_t held = results[0].handle;

  EXPECT_EQ(Open(*wall, {UnitRequest(2, 0, 0)}, &low), wallcode::kPartly);
  EXPECT_EQ(results.at(0).status, wallcode::Result(wallcode::kOwnerOutranks));
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{held}));

  poster.taken.clear();
  ASSERT_EQ(Open(*wall, {UnitRequest(2, 0, 0)}, &admin), wallcode::kOk);  // -1 outranks every level
  const std::int32_t taker = results.at(0).handle;
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{taker}));
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_OPEN_WINDOW, msgcode::MESSAGE_CLOSE_WINDOW}));
  ASSERT_EQ(Close(*wall, {taker}), wallcode::kOk);
  ExpectAllReleased("after preemption");
}

TEST_F(OpenCloseTest, WithoutPreemptionARequestWithoutARouteSimplyFails) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  EXPECT_EQ(Open(*wall, {UnitRequest(2, 0, 0)}), wallcode::kPartly);
  EXPECT_EQ(results.at(0).status, (RESULT_PAIR{0x1003, result_module::kSignalPath}));
  EXPECT_EQ(Handles(*wall).size(), 1u);
}

}  // namespace
