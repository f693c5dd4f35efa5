// Moving windows: refusals, a kept move with its messages, and a move whose devices fail, after which every
// window, route and device is as it was before.
#include "open_close_fixture.h"
#include "wall/wall_codes.h"

namespace {

class MoveTest : public OpenCloseTest {
 protected:
  static WND_MOVE_TARGET To(std::int32_t id, int cell) { return {id, {(cell % 2) * 100, (cell / 2) * 100, 100, 100}, {}}; }
  RESULT_PAIR Move(CWall& wall, std::vector<WND_MOVE_TARGET> moves) {
    results.clear();
    poster.taken.clear();
    return wall.MoveWndsFromView(results, moves);
  }
  std::int32_t Opened(CWall& wall, int signal, int cell) {
    EXPECT_EQ(Open(wall, {UnitRequest(signal, cell / 2, cell % 2)}), wallcode::kOk);
    return results.at(0).handle;
  }
  RESULT_PAIR MoveAs(CWall& wall, std::vector<WND_MOVE_TARGET> moves, const INNER_ONLINE_USER_RESOURCE& user) {
    results.clear();
    poster.taken.clear();
    return wall.MoveWndsFromView(results, moves, &user);
  }
  std::int32_t OpenedBy(CWall& wall, int signal, int cell, const INNER_ONLINE_USER_RESOURCE& user) {
    EXPECT_EQ(Open(wall, {UnitRequest(signal, cell / 2, cell % 2)}, &user), wallcode::kOk);
    return results.at(0).handle;
  }
  std::map<std::int32_t, RESULT_PAIR> Statuses() const {
    std::map<std::int32_t, RESULT_PAIR> statuses;
    for (const auto& result : results) statuses[result.handle] = result.status;
    return statuses;
  }
  std::map<std::int32_t, SPATH_ROAD_LIST> Roads(CWall& wall) {
    std::shared_lock list(wall.WndMgr());
    std::map<std::int32_t, SPATH_ROAD_LIST> roads;
    for (const auto& window : wall.WndMgr().Windows()) roads[window->handle] = window->spathroad;
    return roads;
  }

  // What an undone move leaves as it found it: the windows' places and roads, the route uses, the matrix and
  // unit switching and the units' windows; and it posts nothing.
  struct WALL_STATE {
    std::map<std::int32_t, WND_RECT> places;
    std::map<std::int32_t, SPATH_ROAD_LIST> roads;
    std::map<std::tuple<std::string, std::int32_t, std::int32_t>, int> uses;
    std::set<std::string> switched, inner;
    std::set<std::int32_t> open;
  };
  WALL_STATE State(CWall& wall) {
    return {Places(wall), Roads(wall), Uses(), controllers.switched, cubeSdk.inner, cubeSdk.openWnds};
  }
  void ExpectAsBefore(CWall& wall, const WALL_STATE& before) {
    const WALL_STATE now = State(wall);
    EXPECT_EQ(now.places, before.places);
    EXPECT_EQ(now.roads, before.roads);
    EXPECT_EQ(now.uses, before.uses);
    EXPECT_EQ(now.switched, before.switched);
    EXPECT_EQ(now.inner, before.inner);
    EXPECT_EQ(now.open, before.open);
    EXPECT_TRUE(MessageCodes().empty());
  }
};

TEST_F(MoveTest, ALockedOrUnknownWindowRefusesTheWholeMoveAndNoDeviceIsTold) {
  const auto wall = UnitWall();
  const std::int32_t a = Opened(*wall, 1, 0);
  const std::int32_t b = Opened(*wall, 2, 3);
  {
    const auto change = wall->LockOperationAndWnds();
    wall->WndMgr().Windows().back()->style = wndstyle::kShown | wndstyle::kLocked;
  }
  const auto places = Places(*wall);
  trace.Clear();
  EXPECT_EQ(Move(*wall, {To(a, 1), To(b, 2)}), wallcode::Result(wallcode::kOperationRefused));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].handle, b);
  EXPECT_EQ(results[0].status, wallcode::Result(wallcode::kWndLocked));
  EXPECT_EQ(results[1].handle, a);
  EXPECT_EQ(results[1].status, wallcode::Result(wallcode::kOperationRefused));

  EXPECT_EQ(Move(*wall, {To(a, 1), To(424242, 2)}), wallcode::Result(wallcode::kOperationRefused));
  EXPECT_EQ(results[0].status, wallcode::Result(wallcode::kWndNotOnWall));
  EXPECT_TRUE(trace.Calls().empty());
  EXPECT_EQ(Places(*wall), places);
  // The windows the refused move took went back to the end of the list; the locked one was never taken.
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{b, a}));
}

TEST_F(MoveTest, AUnitWindowMovesToItsNewRoutesAndIsReportedMovedThoughItsPictureFreezeFails) {
  const auto wall = UnitWall();
  const std::int32_t a = Opened(*wall, 1, 0);
  const std::int32_t devId = DevId(*wall);
  ASSERT_EQ(Move(*wall, {To(a, 3)}), wallcode::kOk);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, wallcode::kOk);
  EXPECT_EQ(results[0].handle, a);
  EXPECT_EQ(Places(*wall).at(a), (WND_RECT{100, 100, 100, 100}));
  EXPECT_EQ(Roads(*wall).at(a), (SPATH_ROAD_LIST{UnitRoad(1, 1, 1)}));
  EXPECT_EQ(DevId(*wall), devId);
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_MOVE_WINDOW}));
  // The old matrix connection is given up, the new one made; the freeze was asked and failed.
  EXPECT_EQ(graph.Uses(kMatrix, 1, 1), 0);
  EXPECT_EQ(graph.Uses(kMatrix, 1, 12), 1);
  EXPECT_EQ(controllers.switched, (std::set<std::string>{"ZEMB_MATRIX.m 1>12"}));
  const auto calls = cubeSdk.log.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "WinImageStop wnd " + std::to_string(devId)), calls.end());
  EXPECT_EQ(cubeSdk.inner, (std::set<std::string>{"1,1:1<1"}));
  ASSERT_EQ(Close(*wall, {a}), wallcode::kOk);
  ExpectAllReleased("moved and closed");
}

TEST_F(MoveTest, AMatrixDelayIsWaitedAfterTheSwitchBeforeAnyWindowIsRepositioned) {
  const auto wall = UnitWall();
  const std::int32_t a = Opened(*wall, 1, 0);
  controllers.delays[kMatrix] = 300;
  trace.Clear();
  ASSERT_EQ(Move(*wall, {To(a, 1)}), wallcode::kOk);
  const auto calls = trace.Calls();
  const auto sleep = std::find(calls.begin(), calls.end(), "sleep 300");
  ASSERT_NE(sleep, calls.end());
  const auto position = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("SetWndPosition", 0) == 0; });
  ASSERT_NE(position, calls.end());
  EXPECT_LT(sleep, position);
  EXPECT_LT(std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("switch ", 0) == 0; }), sleep);
}

// Windows moved together switch the matrices one after the other, in the order of the request, and the
// longest delay is waited once; undone, they switch back the same way.
TEST_F(MoveTest, MovedWindowsSwitchTheMatricesInTurnForwardAndBack) {
  const auto wall = UnitWall();
  const std::int32_t a = Opened(*wall, 3, 0);
  const std::int32_t b = Opened(*wall, 1, 1);
  controllers.delays[kMatrix] = 40;
  controllers.inputDelays = {{std::string(kMatrix) + " 1", 90}};
  controllers.log.Clear();
  clock.slept.clear();
  ASSERT_EQ(Move(*wall, {To(a, 2), To(b, 3)}), wallcode::kOk);
  EXPECT_EQ(controllers.log.Calls(), (std::vector<std::string>{"release ZEMB_MATRIX.m 3->1", "release ZEMB_MATRIX.m 1->2",
                                                               "switch ZEMB_MATRIX.m 3->11", "switch ZEMB_MATRIX.m 1->12"}));
  EXPECT_EQ(clock.slept, (std::vector<std::int32_t>{90}));

  cubeSdk.answers["SetWndPosition"] = {0x1007, result_module::kUnitLibrary};
  controllers.log.Clear();
  clock.slept.clear();
  ASSERT_EQ(Move(*wall, {To(a, 0), To(b, 1)}), wallcode::Result(wallcode::kOperationRefused));
  const auto calls = controllers.log.Calls();
  const std::vector<std::string> back{"switch ZEMB_MATRIX.m 3->11", "switch ZEMB_MATRIX.m 1->12"};
  ASSERT_GE(calls.size(), back.size());
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), back) << "switched back window by window";
  EXPECT_EQ(clock.slept, (std::vector<std::int32_t>{90, 90}));
}

// The controllers are told of the matrices the moved windows release and switch before the first release.
TEST_F(MoveTest, TheControllersHearOfTheMovedWindowsMatricesBeforeTheFirstRelease) {
  const auto wall = UnitWall();
  const std::int32_t a = Opened(*wall, 3, 0);
  const std::int32_t b = Opened(*wall, 1, 1);
  controllers.log.Clear();
  controllers.reached.clear();
  ASSERT_EQ(Move(*wall, {To(a, 2), To(b, 3)}), wallcode::kOk);
  ASSERT_EQ(controllers.log.Calls().size(), 4u);
  ASSERT_GE(controllers.reached.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(controllers.reached[i], std::make_pair(std::string(kMatrix), std::size_t{0})) << i;
  }
}

// The library refuses to place the windows: with a failure of its own, or as a unit's refusal of the
// position, {1, 0x30001}, which a rule of "code 1 is good" would take for success.
TEST_F(MoveTest, AMoveWhoseDeviceFailsPutsEveryWindowRouteAndDeviceBackAsItWas) {
  const auto wall = UnitWall();
  for (const RESULT_PAIR refusal : {RESULT_PAIR{0x1007, result_module::kUnitLibrary},
                                    RESULT_PAIR{1, result_module::kUnitLibrary}}) {
    SCOPED_TRACE(refusal.code);
    const std::int32_t a = Opened(*wall, 1, 0);
    const std::int32_t b = Opened(*wall, 2, 1);
    const WALL_STATE before = State(*wall);
    const auto made = graph.made;
    // Window a moves down, b wants a's old cell.
    cubeSdk.answers["SetWndPosition"] = refusal;
    EXPECT_EQ(Move(*wall, {To(a, 2), To(b, 3)}), wallcode::Result(wallcode::kOperationRefused));
    ASSERT_EQ(results.size(), 2u);
    for (const auto& result : results) {
      EXPECT_EQ(result.status, wallcode::Result(wallcode::kOperationRefused));
      const bool met = std::any_of(result.items.begin(), result.items.end(), [&](const RESULT_ITEM& item) {
        return item.name == "SetWndPosition" && item.result == refusal;
      });
      EXPECT_TRUE(met) << "the failure met is reported with the window";
    }
    ExpectAsBefore(*wall, before);
    EXPECT_EQ(graph.made, made);

    cubeSdk.answers.clear();
    ASSERT_EQ(Close(*wall, {a, b}), wallcode::kOk);
    ExpectAllReleased("rolled back and closed");
  }
}

// A moved unit window is placed by the window input of each unit it covers, as its opening placed it.
TEST_F(MoveTest, AMovedUnitWindowIsPlacedByTheWindowInputsItsRoutesEndOn) {
  const auto wall = UnitWall();
  const std::int32_t a = Opened(*wall, 1, 0);
  EXPECT_EQ(cubeSdk.windowPorts, (std::map<std::string, std::int32_t>{{"0,0", 1}}));
  cubeSdk.windowPorts.clear();
  ASSERT_EQ(Move(*wall, {To(a, 3)}), wallcode::kOk);
  EXPECT_EQ(cubeSdk.windowPorts, (std::map<std::string, std::int32_t>{{"1,1", 1}}));
}

// An undone move keeps the picture of a window that moved well frozen while it goes back: it is stopped
// again before any window is repositioned, and runs again at the end.
TEST_F(MoveTest, AnUndoneMoveFreezesThePicturesOfTheWindowsThatMovedWellBeforeTheyGoBack) {
  const auto wall = UnitWall();
  const std::int32_t a = Opened(*wall, 1, 0);
  const std::int32_t c = Opened(*wall, 3, 3);
  std::int32_t cDev = 0;
  {
    std::shared_lock list(wall->WndMgr());
    cDev = wall->WndMgr().Windows().back()->devhandle;
  }
  // a needs a new unit input, which the library refuses; c stays on its unit and moves well.
  cubeSdk.answers["SetSignal"] = {0x1007, result_module::kUnitLibrary};
  cubeSdk.log.Clear();
  EXPECT_EQ(Move(*wall, {To(a, 1), To(c, 3)}), wallcode::Result(wallcode::kOperationRefused));
  const std::string wnd = " wnd " + std::to_string(cDev);
  std::vector<std::string> pictures;
  for (const std::string& call : cubeSdk.log.Calls()) {
    if (call == "WinImageStop" + wnd || call == "WinImageActive" + wnd || call == "SetWndPosition" + wnd + " units 1 style 33") {
      pictures.push_back(call.substr(0, call.find(' ')));
    }
  }
  EXPECT_EQ(pictures, (std::vector<std::string>{"WinImageStop", "SetWndPosition", "WinImageStop", "SetWndPosition",
                                                "WinImageActive"}));
}

TEST_F(MoveTest, ARouteThatCannotBeFoundUndoesTheMoveWithoutTellingAnyDevice) {
  const auto wall = UnitWall();
  const std::int32_t a = Opened(*wall, 1, 0);
  const std::int32_t b = Opened(*wall, 2, 2);
  const auto uses = Uses();
  trace.Clear();
  // Both want cell 3: b reserves its route first, so a finds none; b's own move is undone with it.
  EXPECT_EQ(Move(*wall, {To(b, 3), To(a, 3)}), wallcode::Result(wallcode::kOperationRefused));
  ASSERT_EQ(results.size(), 2u);
  std::map<std::int32_t, RESULT_PAIR> statuses;
  for (const auto& result : results) statuses[result.handle] = result.status;
  EXPECT_EQ(statuses.at(a).code, 0x1003u);
  EXPECT_EQ(statuses.at(b), wallcode::Result(wallcode::kOperationRefused));
  EXPECT_EQ(Uses(), uses);
  EXPECT_TRUE(trace.Calls().empty());
}

TEST_F(MoveTest, AProcessorWindowMovesOnItsProcessorKeepingItsRoutes) {
  const auto wall = ProcessorWall();
  processors.plugin = true;
  INNER_CREATE_WND_PARAM request = Request(11, wndtype::kDsp, {0, 0, 100, 100});
  ASSERT_EQ(Open(*wall, {request}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const auto roads = Roads(*wall);
  processors.log.Clear();
  ASSERT_EQ(Move(*wall, {{id, {100, 100, 100, 100}, {}}}), wallcode::kOk);
  EXPECT_EQ(Roads(*wall), roads);
  EXPECT_EQ(Places(*wall).at(id), (WND_RECT{100, 100, 100, 100}));
  const auto calls = processors.log.Calls();
  EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("UpdateWnd", 0) == 0; }),
            calls.end());

  // The processor fails the move: the window goes back.
  processors.answers["UpdateWnd"] = {0x1009, result_module::kServer};
  EXPECT_EQ(Move(*wall, {{id, {0, 0, 100, 100}, {}}}), wallcode::Result(wallcode::kOperationRefused));
  EXPECT_EQ(Places(*wall).at(id), (WND_RECT{100, 100, 100, 100}));
  EXPECT_EQ(Roads(*wall), roads);
}

// With preemption on, a window whose matrix output the moved window needs is closed to make room, unless its
// owner outranks the mover; a window that does not stand in the way stays.
TEST_F(MoveTest, PreemptionClosesTheWindowInTheWayOfAMoveUnlessItsOwnerOutranksTheMover) {
  WriteOptionFile(R"(<item oid="PREEMPTIVE" value="true"/>)");
  const auto wall = UnitWall();
  INNER_ONLINE_USER_RESOURCE high, low;
  high.oid = "ZEMB_CLIENT.high";
  high.level = 5;
  low.oid = "ZEMB_CLIENT.low";
  low.level = 3;
  const std::int32_t a = OpenedBy(*wall, 1, 0, low);
  const std::int32_t b = OpenedBy(*wall, 2, 1, high);
  const std::int32_t c = OpenedBy(*wall, 3, 3, high);
  const auto places = Places(*wall);
  const auto uses = Uses();
  const auto switched = controllers.switched;

  // The low user may not take b's cell: the move is undone with the level's code.
  EXPECT_EQ(MoveAs(*wall, {To(a, 1)}, low), wallcode::Result(wallcode::kOperationRefused));
  EXPECT_EQ(Statuses().at(a), wallcode::Result(wallcode::kOwnerOutranks));
  EXPECT_EQ(Places(*wall), places);
  EXPECT_EQ(Uses(), uses);
  EXPECT_EQ(controllers.switched, switched);
  EXPECT_TRUE(MessageCodes().empty());

  // The local operator outranks b's owner: b is closed and reported, a moves, c stays where it was.
  ASSERT_EQ(Move(*wall, {To(a, 1)}), wallcode::kOk);
  const auto statuses = Statuses();
  EXPECT_EQ(statuses.at(a), wallcode::kOk);
  EXPECT_EQ(statuses.at(b), wallcode::kOk);
  EXPECT_EQ(statuses.count(c), 0u);
  EXPECT_EQ(Places(*wall), (std::map<std::int32_t, WND_RECT>{{a, {100, 0, 100, 100}}, {c, places.at(c)}}));
  EXPECT_EQ(Roads(*wall).at(a), (SPATH_ROAD_LIST{UnitRoad(1, 0, 1)}));
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_MOVE_WINDOW, msgcode::MESSAGE_CLOSE_WINDOW}));
  EXPECT_EQ(graph.Uses(kMatrix, 2, 2), 0);
  EXPECT_EQ(graph.Uses(kMatrix, 1, 2), 1);
  EXPECT_EQ(graph.Uses(kMatrix, 3, 12), 1);
  EXPECT_EQ(controllers.switched, (std::set<std::string>{"ZEMB_MATRIX.m 1>2", "ZEMB_MATRIX.m 3>12"}));
  EXPECT_EQ(cubeSdk.openWnds.size(), 2u);
  ASSERT_EQ(Close(*wall, {a, c}), wallcode::kOk);
  ExpectAllReleased("moved over a preempted window and closed");
}

// A locked window is never closed to make room for a move, whoever moves.
TEST_F(MoveTest, PreemptionLeavesALockedWindowInTheWayAndTheMoveIsUndone) {
  WriteOptionFile(R"(<item oid="PREEMPTIVE" value="true"/>)");
  const auto wall = UnitWall();
  const std::int32_t a = Opened(*wall, 1, 0);
  const std::int32_t b = Opened(*wall, 2, 1);
  {
    const auto change = wall->LockOperationAndWnds();
    wall->WndMgr().Windows().back()->style = wndstyle::kShown | wndstyle::kLocked;
  }
  const auto places = Places(*wall);
  const auto uses = Uses();
  EXPECT_EQ(Move(*wall, {To(a, 1)}), wallcode::Result(wallcode::kOperationRefused));
  EXPECT_EQ(Statuses().at(a).code, 0x1003u);
  EXPECT_EQ(Statuses().count(b), 0u);
  EXPECT_EQ(Places(*wall), places);
  EXPECT_EQ(Uses(), uses);
}

TEST_F(MoveTest, AFailedMoveOpensTheWindowClosedToMakeRoomAgainWithItsRoutes) {
  WriteOptionFile(R"(<item oid="PREEMPTIVE" value="true"/>)");
  const auto wall = UnitWall();
  const std::int32_t a = Opened(*wall, 1, 0);
  const std::int32_t b = Opened(*wall, 2, 1);
  const WALL_STATE before = State(*wall);
  // The unit under b's cell refuses the moved window's signal.
  cubeSdk.answers["SetSignal"] = {0x1007, result_module::kUnitLibrary};
  EXPECT_EQ(Move(*wall, {To(a, 1)}), wallcode::Result(wallcode::kOperationRefused));
  EXPECT_EQ(Statuses().at(a), wallcode::Result(wallcode::kOperationRefused));
  ExpectAsBefore(*wall, before);
  cubeSdk.answers.clear();
  ASSERT_EQ(Close(*wall, {a, b}), wallcode::kOk);
  ExpectAllReleased("undone over a preempted window and closed");
}

}  // namespace
