// Re-routing a window in place: the record of what a window keeps, applying new routes to it, and opening
// a request that takes the place of a window that can keep its devices.
#include "open_close_fixture.h"
#include "wall/wall_codes.h"
#include "wall/wall_services.h"
#include "wall/wnd_reroute.h"

namespace {

using Calls = std::vector<std::string>;

// A hop carries a signal type on each side, and both are HDMI here. A test that needs another type
// overwrites them afterwards, as FedProcessorWall does for its processor hop.
SPATH_ROUTING RerouteHop(const std::string& oid, std::int32_t type, std::int32_t in, std::int32_t out) {
  return {oid, type, in, sigtype::kHdmi, out, sigtype::kHdmi, ""};
}

// Hops are listed from the source towards the display, so the order given here decides which of
// them count as lying in front of the switching device.
SPATH_ROAD RerouteRoad(const std::string& source, std::vector<SPATH_ROUTING> hops, SPATH_ROAD_END dest) {
  SPATH_ROAD road;
  road.src = {source, restype::kSignal, -1, sigtype::kHdmi, ""};
  road.routing = std::move(hops);
  road.dest = std::move(dest);
  return road;
}

// Adds two helpers for tests that open over an existing window: Keeping aims a request at a window
// already on the wall, and OnWindow reads that window's state afterwards.
class ReRouteTest : public OpenCloseTest {
 protected:
  // The window with that id, read under the list's lock.
  template <class Read>
  auto OnWindow(CWall& wall, std::int32_t id, Read read) {
    // The lock is held while read runs, and the auto return type hands its result back by value,
    // so nothing returned refers into the list once the lock is gone.
    std::shared_lock list(wall.WndMgr());
    for (const auto& window : wall.WndMgr().Windows()) {
      if (window->handle == id) return read(*window);
    }
    // A missing window is recorded as a failure, then a default window is read. That gives the
    // return type a value and lets the test run on to its remaining checks.
    ADD_FAILURE() << "no window " << id;
    return read(INNER_LORQ_WINDOW());
  }
  // The handle is what turns an ordinary opening into a replacement: Open then re-routes the
  // window with that id if it can, and otherwise puts a new window in its place under the same id.
  INNER_CREATE_WND_PARAM Keeping(std::int32_t id, INNER_CREATE_WND_PARAM request) {
    request.handle = id;
    return request;
  }
};

// ---- the record ----

TEST_F(ReRouteTest, TheRecordKeepsEverythingFromTheFirstSwitchingDevice) {
  const SPATH_ROAD_END display{"ZEMB_PROCESSOR.P", restype::kProcessor, 4, sigtype::kHdmi, ""};
  const SPATH_ROUTING matrix = RerouteHop("ZEMB_MATRIX.m", restype::kMatrix, 1, 9);
  const SPATH_ROUTING dvs = RerouteHop("ZEMB_DVS.d", restype::kDvs, 2, 3);
  const SPATH_ROUTING processor = RerouteHop("ZEMB_PROCESSOR.P", restype::kProcessor, 7, 4);
  const SPATH_ROUTING unitInput = RerouteHop("IN|u", restype::kUnitInterface, 5, 5);
  struct Case {
    const char* what;
    SPATH_ROAD_LIST roads;
    // Passed to BuildReRouteRecord as the option: true makes a DVS hop a switch point, false
    // leaves it among the hops in front.
    bool dvsReplaced;
    std::vector<std::string> upstream;            // the hops in front of switch points
    std::set<std::pair<std::string, int>> keys;   // switch keys
    std::vector<std::string> keptForFirstKey;     // the hops kept for the first key's first destination
  };
  // Take the first case: the matrix hop 1 to 9 lies in front, so it goes upstream. The processor
  // hop 7 to 4 is the first switching device, so its input gives the key {ZEMB_PROCESSOR.P, 7} and
  // the hop is kept. In the last case both roads share the key {IN|u, 5} and the display on output
  // 4, so the second road's single hop overwrites the two hops kept from the first.
  const std::vector<Case> cases{
      {"matrix then processor", {RerouteRoad("S", {matrix, processor}, display)}, true, {"ZEMB_MATRIX.m"},
       {{"ZEMB_PROCESSOR.P", 7}}, {"ZEMB_PROCESSOR.P"}},
      {"a DVS switches when the option says so", {RerouteRoad("S", {matrix, dvs, processor}, display)}, true,
       {"ZEMB_MATRIX.m"}, {{"ZEMB_DVS.d", 2}}, {"ZEMB_DVS.d", "ZEMB_PROCESSOR.P"}},
      {"else it is one more hop in front", {RerouteRoad("S", {matrix, dvs, processor}, display)}, false,
       {"ZEMB_MATRIX.m", "ZEMB_DVS.d"}, {{"ZEMB_PROCESSOR.P", 7}}, {"ZEMB_PROCESSOR.P"}},
      {"a road without switching device keeps nothing", {RerouteRoad("S", {matrix}, display)}, true, {"ZEMB_MATRIX.m"}, {}, {}},
      {"a later road to the same place replaces the kept hops",
       {RerouteRoad("S", {matrix, unitInput, processor}, display), RerouteRoad("S", {unitInput}, display)}, true,
       {"ZEMB_MATRIX.m"}, {{"IN|u", 5}}, {"IN|u"}},
  };
  for (const Case& c : cases) {
    INNER_LORQ_WINDOW window;
    window.spathroad = c.roads;
    const auto record = BuildReRouteRecord(window, c.dvsReplaced);
    std::vector<std::string> upstream;
    for (const SPATH_ROAD& road : record->upstream) {
      // Each upstream entry is a road of its own with a single hop. With the matrix and the DVS
      // both in front, the record holds two roads of one hop, not one road of two.
      ASSERT_EQ(road.routing.size(), 1u) << c.what;
      upstream.push_back(road.routing[0].oid);
    }
    EXPECT_EQ(upstream, c.upstream) << c.what;
    std::set<std::pair<std::string, int>> keys;
    for (const REROUTE_SWITCH_KEY& key : record->keys) keys.insert({key.device, key.input});
    EXPECT_EQ(keys, c.keys) << c.what;
    std::vector<std::string> kept;
    // The routes are nested: switch key, then destination, then the kept hops. A road without a
    // switching device leaves the map empty, so it must be tested before begin() is dereferenced.
    if (!record->routes.empty()) {
      ASSERT_EQ(record->routes.begin()->second.size(), 1u) << c.what;
      for (const SPATH_ROUTING& hop : record->routes.begin()->second.begin()->second) kept.push_back(hop.oid);
    }
    EXPECT_EQ(kept, c.keptForFirstKey) << c.what;
    EXPECT_EQ(record->window, &window);
    // Building the record attaches neither a window nor a status to its scope.
    EXPECT_FALSE(record->scope->window || record->scope->status);
  }
}

// The old window shows one source on two processor outputs through a shared matrix hop. One found
// road that ends at processor input 7 must therefore grow into two roads, one for output 4 and one
// for output 5.
TEST_F(ReRouteTest, NewRoadsAreTheFoundHopsFollowedByTheKeptOnesAndOnlyTheReplacedHopsAreFreed) {
  const SPATH_ROAD_END d1{"ZEMB_PROCESSOR.P", restype::kProcessor, 4, sigtype::kHdmi, ""};
  const SPATH_ROAD_END d2{"ZEMB_PROCESSOR.P", restype::kProcessor, 5, sigtype::kHdmi, ""};
  const SPATH_ROUTING processor4 = RerouteHop("ZEMB_PROCESSOR.P", restype::kProcessor, 7, 4);
  const SPATH_ROUTING processor5 = RerouteHop("ZEMB_PROCESSOR.P", restype::kProcessor, 7, 5);
  const SPATH_ROUTING oldMatrix = RerouteHop("ZEMB_MATRIX.m", restype::kMatrix, 1, 9);
  const SPATH_ROUTING newMatrix = RerouteHop("ZEMB_MATRIX.m", restype::kMatrix, 2, 9);
  // Ends at the processor's input 7, which is the record's switch key. That match is how the kept
  // hops behind the input are joined to this road.
  const SPATH_ROAD found = RerouteRoad("S2", {newMatrix}, {"ZEMB_PROCESSOR.P", restype::kProcessor, 7, 0, ""});

  for (const bool upstreamFreedFirst : {true, false}) {
    // Created anew in each round, so the use counts of the first round cannot leak into the
    // second.
    ScriptedRoutes paths;
    // A copy with its finder and routes swapped for the scripted ones. The local name hides the
    // fixture's member, hence the explicit this, and the member itself stays unchanged.
    WallServices services = this->services;
    services.finder = &paths;
    services.routes = &paths;
    INNER_LORQ_WINDOW window;
    window.spathroad = {RerouteRoad("S1", {oldMatrix, processor4}, d1), RerouteRoad("S1", {oldMatrix, processor5}, d2)};
    // Occupies both old roads. The count goes up once per road, so the shared matrix hop 1 to 9
    // stands at 2 and each processor hop at 1.
    paths.SetRoutesInUse(window.spathroad, nullptr, false);
    const auto record = BuildReRouteRecord(window, true);
    // Freeing has to come before ApplyReRoute, which empties the record: afterwards the record no
    // longer knows which old hops lay in front.
    if (upstreamFreedFirst) FreeReRouteUpstream(services, *record);
    SPATH_ROAD_LIST routes{found};
    ApplyReRoute(services, routes, *record);

    // One road per kept destination behind the key, in destination order.
    EXPECT_EQ(window.spathroad, (SPATH_ROAD_LIST{RerouteRoad("S2", {newMatrix, processor4}, d1), RerouteRoad("S2", {newMatrix, processor5}, d2)}));
    // The new matrix hop is counted once for each of the two new roads. The kept processor hops
    // stay at 1, since they were occupied before and must not be counted a second time.
    EXPECT_EQ(paths.Uses("ZEMB_MATRIX.m", 2, 9), 2);
    EXPECT_EQ(paths.Uses("ZEMB_PROCESSOR.P", 7, 4), 1);
    EXPECT_EQ(paths.Uses("ZEMB_PROCESSOR.P", 7, 5), 1);
    // Freed first (the opening's way): the old hops in front are free; else they keep their occupation.
    EXPECT_EQ(paths.Uses("ZEMB_MATRIX.m", 1, 9), upstreamFreedFirst ? 0 : 2);
    // The record is used up by one application, so it has nothing left to free or to apply again.
    EXPECT_TRUE(record->routes.empty() && record->keys.empty() && record->upstream.empty());
    // The kept processor is switched again for the new signal: the occupy view records it.
    EXPECT_EQ(record->scope->occupy.map1["ZEMB_PROCESSOR.P"][7], (std::set<std::int32_t>{4, 5}));
  }
}

// Here routesInUse is false, so the old roads hold no occupation. Freeing them must take nothing
// away, while the new roads must be occupied in full, including the kept hop.
TEST_F(ReRouteTest, AWindowWhoseRoutesWereNotOccupiedCountsItsNewRoutesAsOccupied) {
  INNER_LORQ_WINDOW window;
  window.routesInUse = false;
  const SPATH_ROUTING input = RerouteHop("IN|u", restype::kUnitInterface, 5, 5);
  window.spathroad = {RerouteRoad("S1", {RerouteHop("ZEMB_MATRIX.m", restype::kMatrix, 1, 9), input}, {"WND|u", restype::kUnitWnd, 5, 0, ""})};
  WallServices services = this->services;
  services.finder = &graph;
  services.routes = &graph;
  const auto record = BuildReRouteRecord(window, true);
  FreeReRouteUpstream(services, *record);
  EXPECT_EQ(graph.Uses("ZEMB_MATRIX.m", 1, 9), 0);  // nothing was taken from them
  SPATH_ROAD_LIST found{RerouteRoad("S2", {RerouteHop("ZEMB_MATRIX.m", restype::kMatrix, 2, 9)}, {"IN|u", restype::kUnitInterface, 5, 0, ""})};
  ApplyReRoute(services, found, *record);
  EXPECT_TRUE(window.routesInUse);
  EXPECT_EQ(graph.Uses("ZEMB_MATRIX.m", 2, 9), 1);
  // The kept unit input goes from 0 to 1 here, unlike the kept hops of an occupied window, whose
  // count does not move. Closing the window later can then give back exactly what was taken.
  EXPECT_EQ(graph.Uses("IN|u", 5, 5), 1);
  EXPECT_EQ(graph.Uses("ZEMB_MATRIX.m", 1, 9), 0);
}

// ---- opening over a window that keeps its place ----

TEST_F(ReRouteTest, AUnitWindowKeepsItsIdsAndDevicesAndOnlyItsSourceIsSwitched) {
  // Signals 1 and 2 both reach unit (0, 0) through matrix output 1 and the same unit input. Only
  // the matrix hop differs, which is what makes this window fit for a re-route.
  const auto wall = UnitWall();
  // One stored parameter for input 1 of the unit; it shows up in the expected calls as "channel 1
  // params 1".
  signalParams.stored[{"IN|" + Unit(0, 0), 1}] = {{"brightness", "40"}};
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const std::int32_t devId = DevId(*wall);
  // Drops the calls of the first opening, so the comparison below covers the re-route alone.
  trace.Clear();
  auto request = Keeping(id, UnitRequest(2, 0, 0, 7));
  request.reqtext = "swap";
  request.groupid = "ZEMB_GROUP.g";
  request.zorder = 4;
  ASSERT_EQ(Open(*wall, {request}), wallcode::kOk);

  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, wallcode::kOk);
  EXPECT_EQ(results[0].handle, id);
  EXPECT_EQ(results[0].index, 7);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{id}));
  EXPECT_EQ(DevId(*wall), devId);
  // The roads equal those of a plain opening of signal 2, so the joined result shows no trace of
  // having come from a re-route.
  EXPECT_EQ(OnWindow(*wall, id, [](const INNER_LORQ_WINDOW& w) { return w.spathroad; }),
            (SPATH_ROAD_LIST{UnitRoad(2, 0, 0)}));
  EXPECT_EQ(OnWindow(*wall, id, [](const INNER_LORQ_WINDOW& w) { return w.groupid; }), "ZEMB_GROUP.g");
  ASSERT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_REPLACED_WINDOW}));
  EXPECT_EQ(static_cast<MSG_REPLACED_WND&>(*poster.taken[0]).reqtext, "swap");

  const std::string dev = std::to_string(devId);
  // The whole list is compared, so an extra, missing or moved device call fails as well. The
  // release and the switch concern the same matrix output 1, and the old connection goes first. No
  // call opens or closes a device window.
  const Calls expected{
      // the picture stops, the old source's matrix connection is given up, the new one made
      "unit-begin", "plugins-begin", "WinImageStop wnd " + dev, "plugins-end 0 0", "unit-end 1",
      "release ZEMB_MATRIX.m 1->1", "switch ZEMB_MATRIX.m 2->1",
      // the kept unit input is switched again for the new signal, with the new signal's stored parameters
      "unit-begin", "plugins-begin", "SwitchInner 0,0 port 1 input 1 wnd " + dev,
      "LoadChannelParam 0,0 channel 1 params 1", "plugins-end 0 0", "unit-end 0",
      "unit-begin", "plugins-begin", "plugins-end 0 0", "unit-end 0", "sleep 100",
      // on top and running again; it was never hidden
      "unit-begin", "plugins-begin", "WinImageSetTop wnd " + dev, "WinImageActive wnd " + dev, "end 0 1", "unit-end 0",
      "unit-begin", "unit-end 1"};
  EXPECT_EQ(trace.Calls(), expected);
  EXPECT_EQ(signalParams.lastSource, Signal(2));

  EXPECT_EQ(graph.Uses(kMatrix, 1, 1), 0);
  EXPECT_EQ(graph.Uses(kMatrix, 2, 1), 1);
  EXPECT_EQ(controllers.switched, (std::set<std::string>{"ZEMB_MATRIX.m 2>1"}));
  // Still the device window of the first opening, and no second one beside it.
  EXPECT_EQ(cubeSdk.openWnds, (std::set<std::int32_t>{devId}));
  ASSERT_EQ(Close(*wall, {id}), wallcode::kOk);
  // The close works from the window's current roads. If a re-route left an old hop counted or a
  // new one uncounted, it would show here.
  ExpectAllReleased("re-routed and closed");
}

// The controllers are told of the matrices of the re-routed windows, which release their old source and switch the
// new one, before the first release.
TEST_F(ReRouteTest, TheControllersHearOfTheReRoutedWindowsMatricesBeforeTheFirstRelease) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0), UnitRequest(3, 0, 1)}), wallcode::kOk);
  const std::int32_t first = results.at(0).handle, second = results.at(1).handle;
  // Both records are cleared after the first opening, which used the same matrix and would
  // otherwise supply the entries checked below.
  controllers.log.Clear();
  controllers.reached.clear();
  ASSERT_EQ(Open(*wall, {Keeping(first, UnitRequest(2, 0, 0)), Keeping(second, UnitRequest(4, 0, 1))}), wallcode::kOk);
  // The releases of both windows come before either switch, so the steps run across the whole
  // batch rather than window by window.
  EXPECT_EQ(controllers.log.Calls(), (Calls{"release ZEMB_MATRIX.m 1->1", "release ZEMB_MATRIX.m 3->2",
                                            "switch ZEMB_MATRIX.m 2->1", "switch ZEMB_MATRIX.m 4->2"}));
  using Reached = std::vector<std::pair<std::string, std::size_t>>;
  // Two windows with one release and one switch each account for four entries. More may follow, so
  // only the first four are compared.
  ASSERT_GE(controllers.reached.size(), 4u);
  EXPECT_EQ(Reached(controllers.reached.begin(), controllers.reached.begin() + 4), Reached(4, {kMatrix, 0}));
}

TEST_F(ReRouteTest, AWindowThatCannotBeReRoutedIsReplacedByANewOne) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const std::int32_t devId = DevId(*wall);
  // Signal 5 reaches the unit but not its input in front of it.
  ASSERT_EQ(Open(*wall, {Keeping(id, UnitRequest(5, 0, 0))}), wallcode::kOk);
  // The re-route was tried once and found no road to the unit's input; only then was the window
  // replaced.
  EXPECT_EQ(graph.innerSearches, 1);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{id}));
  // The id that clients use survives while the device window is a new one. Code that holds a
  // device id must therefore read it again after a replacement.
  EXPECT_NE(DevId(*wall), devId);
  // A single message covers both halves of the replacement: the view hears neither a close of the
  // old window nor an opening of the new one.
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_REPLACED_WINDOW}));
  EXPECT_EQ(cubeSdk.openWnds, (std::set<std::int32_t>{DevId(*wall)}));
  ASSERT_EQ(Close(*wall, {id}), wallcode::kOk);
  ExpectAllReleased("replaced and closed");
}

TEST_F(ReRouteTest, AReplacementWithoutAnyRouteLeavesTheWindowAsItWas) {
  const auto wall = UnitWall();
  PutSignal(6);  // known, but no road leads anywhere from it
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0), UnitRequest(2, 1, 1)}), wallcode::kOk);
  const std::vector<std::int32_t> ids = Handles(*wall);
  const std::int32_t devId = DevId(*wall);
  // Full copies of the occupation and connection tables, so the comparison below also notices a
  // change on a route unrelated to this window.
  const auto uses = graph.uses;
  const auto made = graph.made;
  const auto roads = OnWindow(*wall, ids[0], [](const INNER_LORQ_WINDOW& w) { return w.spathroad; });
  trace.Clear();

  // Signal 6 has neither a road to the unit's input nor one to the unit, so both the re-route and
  // the replacement fail. The requested index 3 comes back with the error, which lets the client
  // match it to its request.
  EXPECT_EQ(Open(*wall, {Keeping(ids[0], UnitRequest(6, 0, 0, 3))}), wallcode::kPartly);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].index, 3);
  EXPECT_EQ(results[0].status, (RESULT_PAIR{0x1003, result_module::kSignalPath}));
  EXPECT_EQ(Handles(*wall), ids);  // in its place on the list too
  EXPECT_EQ(DevId(*wall), devId);
  EXPECT_EQ(OnWindow(*wall, ids[0], [](const INNER_LORQ_WINDOW& w) { return w.spathroad; }), roads);
  EXPECT_EQ(graph.uses, uses);
  EXPECT_EQ(graph.made, made);
  // No device was touched, not even to stop the picture. The route search must therefore come
  // before any step that cannot be taken back.
  EXPECT_TRUE(trace.Calls().empty());
  EXPECT_TRUE(MessageCodes().empty());
  // An empty id list closes every window on the wall, here both of them.
  ASSERT_EQ(Close(*wall, {}), wallcode::kOk);
  ExpectAllReleased("kept and cleared");
}

TEST_F(ReRouteTest, AReRoutedWindowWhoseDevicesFailIsClosedAndGivesBackEverything) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const std::int32_t devId = DevId(*wall);
  // Set only after the first opening, so that one succeeds. SwitchInner is the step that switches
  // the kept unit input again, and it runs after the old matrix connection has been released. By
  // then the old picture is gone, so the window is closed instead of being left without a source.
  cubeSdk.answers = {{"SwitchInner", {0x1009, result_module::kUnitLibrary}}};
  EXPECT_EQ(Open(*wall, {Keeping(id, UnitRequest(2, 0, 0))}), wallcode::kPartly);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, (RESULT_PAIR{0x1009, result_module::kUnitLibrary}));
  EXPECT_TRUE(Handles(*wall).empty());
  // It was on the wall: the view is told it is gone.
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW}));
  const Calls calls = cubeSdk.log.Calls();
  // The device window was kept through the re-route, so the failure path has to close it by its
  // old device id.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "CloseLspWnd wnd " + std::to_string(devId)), calls.end());
  ExpectAllReleased("failed re-route");
}

TEST_F(ReRouteTest, AReplacementThatFailsOnItsDevicesLetsTheCloseOfTheOldWindowThrough) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  // Signal 5 takes the path of the new window, as it cannot reach the unit's input, and this makes
  // the new window fail on the unit.
  cubeSdk.answers = {{"SetWndPosition", {0x1001, result_module::kUnitLibrary}}};
  EXPECT_EQ(Open(*wall, {Keeping(id, UnitRequest(5, 0, 0))}), wallcode::kPartly);
  EXPECT_EQ(results.at(0).status, (RESULT_PAIR{0x1001, result_module::kUnitLibrary}));
  EXPECT_TRUE(Handles(*wall).empty());
  // A successful replacement reports only the replacement. Here there is none to report, so the
  // view must be told that the old window closed, or it would go on showing an id that no longer
  // exists.
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW}));
  ExpectAllReleased("failed replacement");
}

// A processor wall fed through a matrix: signals 21 and 22 enter the matrix on inputs 1 and 2, whose
// output 9 feeds processor input 7, shown on the processor's output 7.
class ProcessorReRouteTest : public ReRouteTest {
 protected:
  static constexpr const char* kFeed = "ZEMB_MATRIX.feed";
  // Registers two roads per signal: a complete one to the processor for openings, and a shorter
  // inner one to its input 7 for re-routes. signalType is set on the processor hop and on both
  // road ends; the matrix hop stays HDMI.
  std::shared_ptr<CWall> FedProcessorWall(std::int32_t signalType) {
    const auto wall = ProcessorWall(0);
    for (int n = 21; n <= 22; ++n) {
      PutSignal(n);
      SPATH_ROUTING processor = RerouteHop(processorOid, restype::kProcessor, 7, 7);
      processor.inportoutput = processor.outportoutput = signalType;
      // Matrix inputs are n - 20, so signal 21 enters on 1 and signal 22 on 2. Both leave on
      // output 9, so the two signals cannot be fed at the same time.
      SPATH_ROAD road = RerouteRoad(Signal(n), {RerouteHop(kFeed, restype::kMatrix, n - 20, 9), processor},
                             {processorOid, restype::kProcessor, 7, signalType, ""});
      graph.AddRoad(Signal(n), processorOid, road);
      // Without its last hop the road stops after the matrix. Its end below also says 7, but that
      // is now the processor's input, while the complete road ended at output 7.
      road.routing.pop_back();
      road.dest = {processorOid, restype::kProcessor, 7, signalType, ""};
      graph.AddInnerRoad(Signal(n), processorOid, 7, road);
    }
    processors.plugin = true;
    return wall;
  }
};

TEST_F(ProcessorReRouteTest, AProcessorWindowKeepsItsWindowOnTheProcessorAndOnlyTheMatrixSwitches) {
  const auto wall = FedProcessorWall(sigtype::kHdmi);
  ASSERT_EQ(Open(*wall, {Request(21, wndtype::kDsp, {0, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const std::int32_t devId = DevId(*wall);
  // Clears the calls of the first opening, whose OpenWnd would otherwise fail the loop below.
  processors.log.Clear();
  ASSERT_EQ(Open(*wall, {Keeping(id, Request(22, wndtype::kDsp, {0, 0, 100, 100}))}), wallcode::kOk);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{id}));
  EXPECT_EQ(DevId(*wall), devId);
  EXPECT_EQ(controllers.switched, (std::set<std::string>{std::string(kFeed) + " 2>9"}));
  EXPECT_EQ(processors.windows, (std::set<std::string>{processorOid + " " + std::to_string(devId)}));
  // rfind with position 0 matches only at the start of the call, so this asserts that no call
  // begins with OpenWnd or CloseWnd: the processor keeps its window throughout.
  for (const std::string& call : processors.log.Calls()) {
    EXPECT_NE(call.rfind("OpenWnd", 0), 0u) << call;
    EXPECT_NE(call.rfind("CloseWnd", 0), 0u) << call;
  }
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_REPLACED_WINDOW}));
  ASSERT_EQ(Close(*wall, {id}), wallcode::kOk);
  ExpectAllReleased("processor window re-routed");
}

// The show phase sets the on-top and active bits in the style it sends; adding them to a window that is active
// already would set its lock bit instead.
TEST_F(ProcessorReRouteTest, AReRoutedWindowIsShownWithTheTopAndActiveBitsSetNotAdded) {
  const auto wall = FedProcessorWall(sigtype::kHdmi);
  ASSERT_EQ(Open(*wall, {Request(21, wndtype::kDsp, {0, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const std::string wnd = " wnd " + std::to_string(DevId(*wall));
  // A precondition of the test: only on a window that is already active do setting and adding the
  // bit give different results.
  ASSERT_EQ(OnWindow(*wall, id, [](const INNER_LORQ_WINDOW& w) { return w.style; }), wndstyle::kShown | wndstyle::kActive);
  processors.log.Clear();
  ASSERT_EQ(Open(*wall, {Keeping(id, Request(22, wndtype::kDsp, {0, 0, 100, 100}))}), wallcode::kOk);
  const auto calls = processors.log.Calls();
  const std::string shown = "SendUserMsg " + processorOid + wnd + " style " +
                            std::to_string(wndstyle::kShown | wndstyle::kActive | wndstyle::kTopMost) + " params 0";
  EXPECT_NE(std::find(calls.begin(), calls.end(), shown), calls.end());
  // The check above proves that the right style was sent; this one proves that the wrong one was
  // not sent as well.
  for (const std::string& call : calls) EXPECT_EQ(call.find("style 193"), std::string::npos) << call;
}

TEST_F(ProcessorReRouteTest, ADualLinkWindowIsReplacedNotReRoutedWhenTheOptionSaysSo) {
  WriteOptionFile(R"(<item oid="Open-Close-Dual-link" value="false"/>)");
  const auto wall = FedProcessorWall(sigtype::kDualLink);
  ASSERT_EQ(Open(*wall, {Request(21, wndtype::kDsp, {0, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const std::int32_t devId = DevId(*wall);
  ASSERT_EQ(Open(*wall, {Keeping(id, Request(22, wndtype::kDsp, {0, 0, 100, 100}))}), wallcode::kOk);
  // Zero searches mean the re-route was ruled out beforehand, not tried without success. An inner
  // road for signal 22 does exist, so a try would have found it.
  EXPECT_EQ(graph.innerSearches, 0);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{id}));
  EXPECT_NE(DevId(*wall), devId);
  EXPECT_EQ(processors.windows, (std::set<std::string>{processorOid + " " + std::to_string(DevId(*wall))}));
  ASSERT_EQ(Close(*wall, {id}), wallcode::kOk);
  ExpectAllReleased("dual-link window replaced");
}

// Dropping a signal on a window re-routes it only when its kind allows (not an application or stream
// window) and it was opened with the fixed-route flag the drop gives; otherwise it is replaced by a new
// window under its id.
TEST_F(ProcessorReRouteTest, ADropReRoutesNeitherAStreamWindowNorOneOpenedWithAnotherFixedRouteFlag) {
  const auto wall = FedProcessorWall(sigtype::kQunda);
  ASSERT_EQ(Open(*wall, {Request(21, wndtype::kDvp, {0, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t stream = results[0].handle;
  // Makes sure the wall kept the stream type. With another type, the missing re-route would say
  // nothing about stream windows.
  ASSERT_EQ(OnWindow(*wall, stream, [](const INNER_LORQ_WINDOW& w) { return w.type; }), wndtype::kDvp);
  const std::int32_t devId = DevId(*wall);
  REPLACE_WND_PARAM drop;
  drop.handle = stream;
  // Only the roads are taken from the request, so its empty rectangle never reaches the wall.
  drop.spathroad = Request(22, wndtype::kDvp, {}).spathroad;
  // The drop goes straight to the wall instead of through the fixture's Open, so the results of
  // the opening have to be cleared by hand.
  results.clear();
  ASSERT_EQ(wall->OpenWndsFromParams({drop}, results), wallcode::kOk);
  EXPECT_EQ(graph.innerSearches, 0);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{stream}));
  EXPECT_NE(DevId(*wall), devId);
  ASSERT_EQ(Close(*wall, {stream}), wallcode::kOk);

  const auto units = UnitWall();
  auto fixed = UnitRequest(1, 1, 1);
  // The drop below leaves this flag at its default, so the two differ. Without the difference
  // signal 3 would be re-routed on this unit window, as it reaches the same unit input.
  fixed.enablemark = true;
  ASSERT_EQ(Open(*units, {fixed}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const std::int32_t unitDevId = DevId(*units);
  drop.handle = id;
  drop.spathroad = UnitRequest(3, 1, 1).spathroad;
  results.clear();
  ASSERT_EQ(units->OpenWndsFromParams({drop}, results), wallcode::kOk);
  EXPECT_EQ(graph.innerSearches, 0);
  EXPECT_NE(DevId(*units), unitDevId);
  // The new window takes its flag from the drop, not from the window it replaces.
  EXPECT_EQ(OnWindow(*units, id, [](const INNER_LORQ_WINDOW& w) { return w.enablemark; }), false);
}

// Replacing makes no room: a window whose new route another window holds stays as it was, whatever the
// option "PREEMPTIVE" says.
TEST_F(ReRouteTest, AReplacementTakesNoOtherWindowsRouteEvenWithPreemptionOn) {
  WriteOptionFile(R"(<item oid="PREEMPTIVE" value="true"/>)");
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0), UnitRequest(2, 0, 1)}), wallcode::kOk);
  const std::vector<std::int32_t> ids = Handles(*wall);
  // Signal 6 reaches unit (0, 0) only through the matrix output that feeds unit (0, 1).
  PutSignal(6);
  // Starts from signal 1's road, so the hops behind the matrix still lead to unit (0, 0). Only the
  // source and the matrix ports change: input 6 to output 2, the output the second window holds
  // for signal 2.
  SPATH_ROAD road = UnitRoad(1, 0, 0);
  road.src.oid = Signal(6);
  road.routing.front().inport = 6;
  road.routing.front().outport = 2;
  graph.AddRoad(Signal(6), Unit(0, 0), road);
  REPLACE_WND_PARAM drop;
  drop.handle = ids[0];
  drop.spathroad = UnitRequest(6, 0, 0).spathroad;
  results.clear();
  poster.taken.clear();
  EXPECT_EQ(wall->OpenWndsFromParams({drop}, results), wallcode::kPartly);
  ASSERT_EQ(results.size(), 1u);
  // A route held by another window gives the same code as a signal with no road at all.
  EXPECT_EQ(results[0].status, (RESULT_PAIR{0x1003, result_module::kSignalPath}));
  EXPECT_EQ(Handles(*wall), ids);
  EXPECT_TRUE(MessageCodes().empty());
  // The second window still holds its connection from input 2 to output 2, so preemption took
  // nothing from it.
  EXPECT_EQ(graph.Uses(kMatrix, 2, 2), 1);
}

}  // namespace
