// The move scope: switch points and kept roads of a moved window, the rebuilt routes, and the route work
// that either keeps the new routes or gives every use back.
#include <random>

#include "open_close_fixture.h"
#include "wall/wall_codes.h"
#include "wall/wall_layout.h"
#include "wall/wall_services.h"
#include "wall/wnd_move_scope.h"

namespace {

// One signal serves both sides of the hop. Port -1 means that the side has no port, which the
// tests of switch points rely on.
SPATH_ROUTING MoveHop(const std::string& oid, std::int32_t type, std::int32_t in, std::int32_t out,
                  std::int32_t signal = sigtype::kHdmi) {
  return {oid, type, in, signal, out, signal, ""};
}

SPATH_ROAD_END End(const std::string& oid, std::int32_t type = restype::kBhProcDisplay, std::int32_t channel = -1) {
  return {oid, type, channel, sigtype::kHdmi, ""};
}

// An empty source name with source type 0 makes a road without a source, whose routes then have to
// start at one of its hops.
SPATH_ROAD MoveRoad(const std::string& source, std::vector<SPATH_ROUTING> hops, SPATH_ROAD_END dest,
                std::int32_t sourceType = restype::kSignal) {
  SPATH_ROAD road;
  road.src = {source, sourceType, -1, sigtype::kHdmi, ""};
  road.routing = std::move(hops);
  road.dest = std::move(dest);
  return road;
}

// Handle 5 shows up again in the scope's status. `routesInUse` tells whether the graph counts
// these roads as taken; it is set here without occupying anything, so a test that frees the roads
// must occupy them first.
std::unique_ptr<INNER_LORQ_WINDOW> WindowWith(SPATH_ROAD_LIST roads, bool routesInUse = true) {
  auto window = std::make_unique<INNER_LORQ_WINDOW>();
  window->handle = 5;
  window->spathroad = std::move(roads);
  window->routesInUse = routesInUse;
  return window;
}

std::vector<std::string> Oids(const SPATH_ROAD_LIST& roads) {
  std::vector<std::string> oids;
  for (const SPATH_ROAD& road : roads) oids.push_back(road.dest.oid);
  return oids;
}

// Looks at the OID alone and ignores the type. P gets a model of its own and all other devices
// share one, so a lookup can tell P from the matrix in front of it.
const DeviceModelLookup kModels = [](std::int32_t, const std::string& oid) {
  return oid == "ZEMB_PROCESSOR.P" ? std::string("Morvane WUX5000 v2") : std::string("Morvane Rasmo");
};

// The old roads reach A and B. Keeping them is all or nothing: for place {A, B} both stay and no
// target is left to route, while for {A} or {A, B, C} none stays and the whole place is routed
// anew, A and B included. Roads that are not occupied cannot be kept even for the same place.
TEST(MoveScope, WithoutKeptUpstreamRoadsAreKeptOnlyWhenTheyCoverTheNewPlaceExactly) {
  const SPATH_ROAD_LIST roads{MoveRoad("S", {}, End("A")), MoveRoad("S", {}, End("B"))};
  struct Case {
    const char* what;
    std::set<std::string> place;
    bool routesInUse;
    // The devices that still need a route after the preparation; empty when the old roads are
    // kept.
    std::set<std::string> targetsLeft;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases{
      {"the same devices", {"A", "B"}, true, {}, {"A", "B"}},
      {"one device changes", {"A", "C"}, true, {"A", "C"}, {}},
      {"a smaller place", {"A"}, true, {"A"}, {}},
      {"a larger place", {"A", "B", "C"}, true, {"A", "B", "C"}, {}},
      {"routes not occupied", {"A", "B"}, false, {"A", "B"}, {}},
  };
  for (const Case& c : cases) {
    MOVE_LORQ_WINDOW_SCOPED scope({0, 0, 100, 100});
    scope.targets = c.place;
    auto window = WindowWith(roads, c.routesInUse);
    INNER_LORQ_WINDOW* moved = window.get();
    ASSERT_EQ(PrepareMoveScope(kModels, scope, window, false), wallcode::kOk) << c.what;
    // On success the scope takes over the window and the caller's pointer is empty. Comparing the
    // address shows that it is the same object, not a copy.
    EXPECT_EQ(scope.window.get(), moved) << c.what;
    EXPECT_FALSE(window) << c.what;
    EXPECT_EQ(scope.targets, c.targetsLeft) << c.what;
    EXPECT_EQ(Oids(scope.keptRoads), c.kept) << c.what;
    // Routes to the new place start at the source, once.
    EXPECT_EQ(scope.switchPoints, (std::vector<MOVE_SWITCH_POINT>{{"S", -1, false, restype::kSignal}})) << c.what;
    EXPECT_TRUE(scope.keptParts.empty()) << c.what;
    // The full old roads are recorded whether or not they are kept, because a rollback restores
    // the window from them.
    EXPECT_EQ(scope.oldRoads, roads) << c.what;
    EXPECT_EQ(scope.status->handle, 5) << c.what;
  }
}

// The first hop's input is preferred: M starts at input 3, marked as an input. N has no input and
// starts at output 6, with the mark false. O has neither and adds no start, which does no harm
// while another road has one; alone, as in the second half, it makes the preparation fail.
TEST(MoveScope, WithoutSourcesRoutesStartAtTheFirstHopAndWithoutEitherTheMoveHasNoStart) {
  const SPATH_ROUTING in = MoveHop("M", restype::kMatrix, 3, 4);
  const SPATH_ROUTING outOnly = MoveHop("N", restype::kMatrix, -1, 6);
  const SPATH_ROUTING neither = MoveHop("O", restype::kMatrix, -1, -1);
  MOVE_LORQ_WINDOW_SCOPED scope({0, 0, 100, 100});
  auto window = WindowWith({MoveRoad("", {in}, End("A"), 0), MoveRoad("", {outOnly}, End("B"), 0), MoveRoad("", {neither}, End("C"), 0)});
  ASSERT_EQ(PrepareMoveScope(kModels, scope, window, false), wallcode::kOk);
  EXPECT_EQ(scope.switchPoints,
            (std::vector<MOVE_SWITCH_POINT>{{"M", 3, true, restype::kMatrix}, {"N", 6, false, restype::kMatrix}}));

  MOVE_LORQ_WINDOW_SCOPED none({0, 0, 100, 100});
  auto lost = WindowWith({MoveRoad("", {neither}, End("C"), 0)});
  EXPECT_EQ(PrepareMoveScope(kModels, none, lost, false), wallcode::Result(wallcode::kNoRouteTarget));
  EXPECT_TRUE(lost);  // still the caller's
}

// The hops before the switch point are set aside, routes are searched from P on, and the
// rebuilding joins the two. Here M's hop is set aside, and the search has to reach E alone.
TEST(MoveScope, KeptUpstreamPartsGoBackInFrontOfTheRoutesFoundFromTheSwitchPoint) {
  // S -> M -> P (input 2) -> D1 and D2; the new place holds D2 (kept) and E (to be reached).
  const SPATH_ROUTING matrix = MoveHop("M", restype::kMatrix, 1, 9, sigtype::kDp);
  const SPATH_ROAD r1 = MoveRoad("S", {matrix, MoveHop("ZEMB_PROCESSOR.P", restype::kProcessor, 2, 4)}, End("D1"));
  const SPATH_ROAD r2 = MoveRoad("S", {matrix, MoveHop("ZEMB_PROCESSOR.P", restype::kProcessor, 2, 5)}, End("D2"));
  MOVE_LORQ_WINDOW_SCOPED scope({0, 0, 100, 100});
  scope.targets = {"D2", "E"};
  auto window = WindowWith({r1, r2});
  ASSERT_EQ(PrepareMoveScope(kModels, scope, window, true), wallcode::kOk);
  // Both old roads enter P at input 2, so they share one switch point, while each leaves its own
  // part in `keptParts` under it.
  const MOVE_SWITCH_POINT point{"ZEMB_PROCESSOR.P", 2, true, restype::kProcessor};
  EXPECT_EQ(scope.switchPoints, std::vector<MOVE_SWITCH_POINT>{point});
  ASSERT_EQ(scope.keptParts.count(point), 1u);
  const auto& parts = scope.keptParts.at(point);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].road, r1);
  EXPECT_EQ(parts[0].upstream, std::vector<SPATH_ROUTING>{matrix});
  // D2 lies in the old and the new place, so its road r2 is kept and D2 needs no search. D1 is not
  // in the new place and its road is given up.
  EXPECT_EQ(scope.targets, std::set<std::string>{"E"});
  EXPECT_EQ(scope.keptRoads, SPATH_ROAD_LIST{r2});
  ASSERT_EQ(scope.sources.size(), 1u);
  EXPECT_EQ(scope.sources[0].oid, "S");

  // One route found from P's input 2 to E, and one from elsewhere that no switch point starts.
  const SPATH_ROAD fromP = MoveRoad("Y", {MoveHop("ZEMB_PROCESSOR.P", restype::kProcessor, 2, 6, sigtype::kHdmi)}, End("E"));
  const SPATH_ROAD other = MoveRoad("X", {MoveHop("Q", restype::kMatrix, 1, 1)}, End("E2"));
  SPATH_ROAD_LIST found{other, fromP};
  // `other` stands first in the list on purpose, so that the order expected afterwards must come
  // from the rebuilding.
  RebuildMovedRoutes(scope, found);
  // The found road began at Y; rebuilt, it has the recorded source S, the matrix hop in front and
  // P's new output 6. It comes out twice because r1 and r2 each recorded a part at this switch
  // point.
  SPATH_ROAD rebuilt = MoveRoad("S", {matrix, MoveHop("ZEMB_PROCESSOR.P", restype::kProcessor, 2, 6, sigtype::kHdmi)}, End("E"));
  rebuilt.routing[1].inportoutput = sigtype::kDp;  // what reaches P: the matrix's output
  // The scope's sources first, then the others by OID; one road per recorded part.
  EXPECT_EQ(found, (SPATH_ROAD_LIST{rebuilt, rebuilt, r2, other}));
}

TEST(MoveScope, KeepingUpstreamPartsNeedsOccupiedRoutesAndSplitWindowsKeepTheirOutputs) {
  const SPATH_ROAD road = MoveRoad("S", {MoveHop("M", restype::kMatrix, 1, 9), MoveHop("ZEMB_PROCESSOR.P", restype::kProcessor, 2, 4)}, End("D"));
  MOVE_LORQ_WINDOW_SCOPED scope({0, 0, 100, 100});
  scope.targets = {"D"};
  auto window = WindowWith({road}, false);
  // Upstream hops can stay in place only if the window holds them. The refusal comes before
  // anything changes: the caller keeps the window, and targets, switch points and parts are as
  // they were.
  EXPECT_EQ(PrepareMoveScope(kModels, scope, window, true), wallcode::Result(wallcode::kRoutesNotOccupied));
  EXPECT_TRUE(window);
  EXPECT_EQ(scope.targets, std::set<std::string>{"D"});
  EXPECT_TRUE(scope.switchPoints.empty() && scope.keptParts.empty());

  // A window whose first road passes a processor distributor moves output by output.
  const SPATH_ROUTING distributor = MoveHop("ZEMB_DIST.d", restype::kBhProcDistributor, 1, 2);
  const SPATH_ROUTING display = MoveHop("DISP", restype::kBhProcDisplay, 2, 2);
  MOVE_LORQ_WINDOW_SCOPED split({0, 0, 100, 100});
  split.targets = {"D"};
  auto splitWindow = WindowWith({MoveRoad("S", {distributor, display}, End("D"))});
  ASSERT_EQ(PrepareMoveScope(kModels, split, splitWindow, true), wallcode::kOk);
  // The start is the distributor's input 1, so the choice of its output is open again.
  EXPECT_EQ(split.switchPoints, (std::vector<MOVE_SWITCH_POINT>{{"ZEMB_DIST.d", 1, true, restype::kBhProcDistributor}}));
  ASSERT_EQ(split.outputRoutes.size(), 1u);
  // What is recorded is the road behind the distributor: its own hop is cut off and the display
  // hop remains.
  EXPECT_EQ(split.outputRoutes[0].routing, std::vector<SPATH_ROUTING>{display});
  // D is in the old and the new place, yet its road is not kept and D stays a target, unlike D2 in
  // the test of kept upstream parts.
  EXPECT_TRUE(split.keptRoads.empty());
  EXPECT_EQ(split.targets, std::set<std::string>{"D"});
}

// ---- route work over the scripted graph (no device is told: the move itself does that) ----

// A window over two displays of one processor, fed through a distributor's outputs 3 and 1: the left half of
// the window takes output 1 and the right half output 3, and each display keeps the output of the half over
// its own cell (the displays share the processor's canvas origin).
TEST(SplitOutputs, EachDisplayKeepsTheOutputOfTheShareOfTheWindowOverItsOwnCell) {
  auto processor = MakeProcessor("Z", "Morvane Zav5000", 1, 2);
  processor->display = {{"10.0.0.1", {0, 0}, 1, 1}, {"10.0.0.1", {1, 0}, 1, 2}};
  auto wall = MakeWallRecord("z", 1, 2);
  wall->pro.push_back({processor->oid, {0, 0}, {1, 0}, processor->display});
  const auto layout = BuildWallLayout(wall, [&](std::int32_t, const std::string& oid) -> LORQ_RESOURCE_PTR {
    // The wall names a single processor; the lookup answers null for other resources.
    return oid == processor->oid ? processor : nullptr;
  });
  // Road ends are matched to displays by this name, so the roads and the layout have to form it
  // from the same display entry and processor OID.
  const std::string left = MakeChannelNodeName(processor->display[0], processor->oid);
  const std::string right = MakeChannelNodeName(processor->display[1], processor->oid);
  const auto road = [&](const std::string& display, std::int32_t output) {
    return MoveRoad("S", {MoveHop("ZEMB_DIST.d", restype::kBhProcDistributor, 1, output),
                          MoveHop(processor->oid, restype::kProcessor, output, output)},
                    End(display));
  };
  // Both outputs reach both displays, which gives four candidate roads, with output 3 first. The
  // cells are 100 wide, so of the window from 0 to 200 the left display shows the half of output 1
  // and the right one that of output 3: `roads[1]` and `roads[2]` remain.
  const SPATH_ROAD_LIST roads{road(left, 3), road(left, 1), road(right, 3), road(right, 1)};
  SPATH_ROAD_LIST outputs;
  SplitDistributorRoutes(*layout, {0, 0, 200, 100}, roads, outputs);
  std::vector<std::string> kept;
  // The distributor hop is already cut off, so hop 0 is the processor, whose output port equals
  // the distributor output in these roads.
  for (const SPATH_ROAD& output : outputs) kept.push_back(output.dest.oid + " output " + std::to_string(output.routing.at(0).outport));
  EXPECT_EQ(kept, (std::vector<std::string>{left + " output 1", right + " output 3"}));
  EXPECT_EQ(outputs, (SPATH_ROAD_LIST{SplitOutputOf(roads[1]), SplitOutputOf(roads[2])}));
}

class MoveRoutesTest : public OpenCloseTest {
 protected:
  // Removes the window from the wall's list under the lock and hands it to the caller, who must
  // put it back; until then the wall does not know it. Returns null for an unknown id.
  std::unique_ptr<INNER_LORQ_WINDOW> TakeWindow(CWall& wall, std::int32_t id) {
    const auto change = wall.LockOperationAndWnds();
    auto& windows = wall.WndMgr().Windows();
    const auto found = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w->handle == id; });
    if (found == windows.end()) return nullptr;
    auto window = std::move(*found);
    windows.erase(found);
    return window;
  }
  // Cells are numbered row by row on a wall of two columns: cell 3 has column 1 and row 1, which
  // gives {100, 100, 100, 100}.
  static WND_RECT CellRect(int cell) { return {(cell % 2) * 100, (cell / 2) * 100, 100, 100}; }
  // The use counts that are not 0.
  std::map<std::tuple<std::string, std::int32_t, std::int32_t>, int> Uses() const {
    auto uses = graph.uses;
    // An entry that fell back to 0 would otherwise differ from one that was not there before, and
    // comparing snapshots would fail. A count below 0 stays visible.
    std::erase_if(uses, [](const auto& entry) { return entry.second == 0; });
    return uses;
  }

  // Moves the unit window to the cell as a move would: prepare, free, search from the switch points,
  // rebuild, reserve; then keeps the new routes or rolls back. Whether it moved.
  bool Move(CWall& wall, std::int32_t id, int cell, bool commit) {
    auto window = TakeWindow(wall, id);
    if (!window) return false;
    // Taken while the old routes are still occupied; a rollback has to bring back exactly these
    // counts.
    const auto uses = Uses();
    MOVE_LORQ_WINDOW_SCOPED scope(CellRect(cell));
    scope.targets = {Unit(cell / 2, cell % 2)};
    EXPECT_EQ(PrepareMoveScope(kModels, scope, window, false), wallcode::kOk);
    // Must come before the search, so that the window's own old routes do not stand in the way of
    // its new ones.
    FreeMovedWndRoutes(services, scope);
    SPATH_TARGET_LIST targets;
    for (const MOVE_SWITCH_POINT& point : scope.switchPoints) targets.push_back({point.device, point.port, false, point.type});
    SPATH_ROAD_LIST found;
    const bool routed = graph.FindRoutes(targets, found, scope.targets, false).Succeeded();
    if (routed) {
      RebuildMovedRoutes(scope, found);
      ReserveMovedRoutes(services, *wall.Layout(), scope, found, false);
      // Must follow the reservation, since it compares what was freed with what was taken and
      // drops connections found in both records.
      ReconcileMoveScope(scope);
    }
    const bool moved = routed && commit;
    if (moved) {
      scope.window->wndrect = scope.place;
    } else {
      // Also runs when no route was found. Nothing was reserved then, and the rollback just takes
      // the freed old routes again.
      RollbackMoveScopeRoutes(services, scope);
      EXPECT_EQ(Uses(), uses) << "rolled back";
      EXPECT_EQ(scope.window->spathroad, scope.oldRoads);
      EXPECT_TRUE(scope.window->routesInUse);
    }
    // Done on success and failure alike, because `TakeWindow` removed the window from the list.
    PutWindow(wall, std::move(scope.window));
    return moved;
  }
  std::int32_t Opened(CWall& wall, int signal, int cell) {
    EXPECT_EQ(Open(wall, {UnitRequest(signal, cell / 2, cell % 2)}), wallcode::kOk);
    return results.at(0).handle;
  }
};

TEST_F(MoveRoutesTest, AMovedWindowHoldsOnlyItsNewRoutesAndARolledBackOneOnlyItsOld) {
  const auto wall = UnitWall();
  const std::int32_t id = Opened(*wall, 1, 0);
  ASSERT_TRUE(Move(*wall, id, 1, true));
  // Signal 1 enters the matrix at input 1. Cell 0 was reached through output 1, cell 1 through
  // output 2, so the use has moved from one output to the other.
  EXPECT_EQ(graph.Uses(kMatrix, 1, 1), 0);
  EXPECT_EQ(graph.Uses(kMatrix, 1, 2), 1);

  ASSERT_FALSE(Move(*wall, id, 3, false));  // routed, then rolled back
  EXPECT_EQ(graph.Uses(kMatrix, 1, 2), 1);
  EXPECT_EQ(graph.Uses(kMatrix, 1, 12), 0);

  // A place whose route is held by another window: the search fails and the window keeps its routes.
  const std::int32_t other = Opened(*wall, 2, 2);
  ASSERT_FALSE(Move(*wall, id, 2, true));
  EXPECT_EQ(graph.Uses(kMatrix, 1, 2), 1);
  ASSERT_EQ(Close(*wall, {id, other}), wallcode::kOk);
  EXPECT_TRUE(graph.AllFree());
}

TEST_F(MoveRoutesTest, ARollbackRecordsWhatToGiveUpAndWhatToSwitchBack) {
  const auto wall = UnitWall();
  const std::int32_t id = Opened(*wall, 1, 0);
  auto window = TakeWindow(*wall, id);
  MOVE_LORQ_WINDOW_SCOPED scope(CellRect(1));
  scope.targets = {Unit(0, 1)};
  ASSERT_EQ(PrepareMoveScope(kModels, scope, window, false), wallcode::kOk);
  FreeMovedWndRoutes(services, scope);
  // The maps run from device to input port to a set of output ports: input 1 of the matrix gives
  // up output 1, and after the reservation below it takes output 2.
  EXPECT_EQ(scope.release.map6[kMatrix][1], std::set<std::int32_t>{1});
  ReserveMovedRoutes(services, *wall->Layout(), scope, {UnitRoad(1, 0, 1)}, false);
  EXPECT_EQ(scope.occupy.map6[kMatrix][1], std::set<std::int32_t>{2});
  RollbackMoveScopeRoutes(services, scope);
  // The rollback turns the records round: the new connection 1 to 2 is now the one to give up and
  // the old 1 to 1 the one to make. Whole maps are compared, so entries left from the move itself
  // would show.
  EXPECT_EQ(scope.release.map6, (DEVICE_SWITCH_MAP{{kMatrix, {{1, {2}}}}}));
  EXPECT_EQ(scope.occupy.map6, (DEVICE_SWITCH_MAP{{kMatrix, {{1, {1}}}}}));
  PutWindow(*wall, std::move(scope.window));
  ASSERT_EQ(Close(*wall, {id}), wallcode::kOk);
  ExpectAllReleased("rolled back and closed");
}

TEST_F(MoveRoutesTest, KeptUpstreamHopsStayOccupiedAndTheirConnectionsAreNeitherGivenUpNorMadeAgain) {
  const SPATH_ROUTING matrix = MoveHop("M", restype::kMatrix, 1, 9);
  const SPATH_ROAD old = MoveRoad("S", {matrix, MoveHop("ZEMB_PROCESSOR.P", restype::kProcessor, 2, 4)}, End("D"));
  const SPATH_ROAD fromP = MoveRoad("S", {MoveHop("ZEMB_PROCESSOR.P", restype::kProcessor, 2, 6)}, End("E"));
  // Has no window and serves just as a place for the switch records that occupying the old road
  // writes.
  NEW_LORQ_WINDOW_SCOPED opening(nullptr, nullptr);
  graph.SetRoutesInUse({old}, &opening.occupy.view, false);  // as its opening occupied it
  const auto uses = Uses();
  const auto made = graph.made;

  // Both endings start from the same state: the first round closes the moved window and occupies
  // the old road again before the second one rolls back.
  for (const bool commit : {true, false}) {
    MOVE_LORQ_WINDOW_SCOPED scope({0, 0, 100, 100});
    scope.targets = {"E"};
    auto window = WindowWith({old});
    ASSERT_EQ(PrepareMoveScope(kModels, scope, window, true), wallcode::kOk);
    FreeMovedWndRoutes(services, scope);
    SPATH_ROAD_LIST found{fromP};
    RebuildMovedRoutes(scope, found);
    ReserveMovedRoutes(services, WallLayout(), scope, found, false);
    // M was freed with the old road and taken again with the rebuilt one, so its count is back at
    // 1, while P's use has moved from output 4 to output 6.
    EXPECT_EQ(graph.Uses("M", 1, 9), 1);
    EXPECT_EQ(graph.Uses("ZEMB_PROCESSOR.P", 2, 4), 0);
    EXPECT_EQ(graph.Uses("ZEMB_PROCESSOR.P", 2, 6), 1);
    ReconcileMoveScope(scope);
    // M's connection 1 to 9 stood in both records and cancels out, so the matrix gets no command.
    // What remains is P's change at input 2: make output 6, give up output 4.
    EXPECT_TRUE(scope.occupy.map6.empty() && scope.release.map6.empty());
    EXPECT_EQ(scope.occupy.map1, (DEVICE_SWITCH_MAP{{"ZEMB_PROCESSOR.P", {{2, {6}}}}}));
    EXPECT_EQ(scope.release.map1, (DEVICE_SWITCH_MAP{{"ZEMB_PROCESSOR.P", {{2, {4}}}}}));
    if (commit) {
      // The moved window closes from its new place: everything is free.
      NEW_LORQ_WINDOW_SCOPED closing(nullptr, nullptr);
      graph.SetRoutesInUse(scope.window->spathroad, &closing.release.view, true);
      EXPECT_TRUE(graph.AllFree());
      // The next round's `WindowWith` claims routes in use, and this makes the claim true.
      graph.SetRoutesInUse({old}, &opening.occupy.view, false);
    } else {
      RollbackMoveScopeRoutes(services, scope);
      EXPECT_EQ(Uses(), uses);
      EXPECT_EQ(graph.made, made);
    }
  }
}

// A split window's display hop is counted once with its road and given back once through
// `displayRoutes`, so it stands at 0 while the distributor stands at 1. Releasing and occupying
// the window again must repeat both steps; leaving out the second would put the display hop at 1.
TEST_F(MoveRoutesTest, AWindowTakenAndGivenBackKeepsItsSplitOutputsOneUseLess) {
  const SPATH_ROUTING display = MoveHop("DISP", restype::kBhProcDisplay, 2, 2);
  const SPATH_ROAD road = MoveRoad("S", {MoveHop("ZEMB_DIST.d", restype::kBhProcDistributor, 1, 2), display}, End("D"));
  auto scope = MakeCloseScope(WindowWith({road}));
  scope->window->displayRoutes = {SplitOutputOf(road)};
  graph.SetRoutesInUse({road}, nullptr, false);  // as the opening did
  graph.SetRoutesInUse(scope->window->displayRoutes, nullptr, true);
  const auto uses = Uses();
  ReleaseScopeWndRoutes(services, *scope);
  // Were the display hop freed again without allowing for the use already given back, it would
  // stand below 0 and remain in this map.
  EXPECT_TRUE(Uses().empty());
  ReoccupyScopeWndRoutes(services, *scope);
  EXPECT_EQ(Uses(), uses);
  EXPECT_EQ(graph.Uses("DISP", 2, 2), 0);
}

TEST_F(MoveRoutesTest, ARandomSequenceOfMovesAndRollbacksGivesBackEveryUse) {
  const auto wall = UnitWall();
  // The fixed seed lets a failing run be repeated with the same build.
  std::mt19937 random(20240614);
  std::vector<std::int32_t> ids;
  for (int round = 0; round < 200; ++round) {
    const int cell = static_cast<int>(random() % 4);
    switch (random() % 5) {
      case 0:
        // The result is ignored: the cell may already be taken, and a failed opening must not
        // leave uses behind either.
        Open(*wall, {UnitRequest(1 + static_cast<int>(random() % 4), cell / 2, cell % 2)});
        break;
      case 1:
        if (!ids.empty()) Close(*wall, {ids[random() % ids.size()]});
        break;
      // Three of the five values lead here, so moves are the commonest step; half of them ask for
      // a rollback, which `Move` checks against its own snapshot. The test for empty `ids` keeps
      // the remainder from dividing by 0.
      default:
        if (!ids.empty()) Move(*wall, ids[random() % ids.size()], cell, random() % 2 == 0);
        break;
    }
    // Read back from the wall because openings can fail and closed windows are gone.
    ids = Handles(*wall);
  }
  // An empty id list closes all windows that are left, so a use still counted afterwards was lost
  // in some earlier step.
  ASSERT_EQ(Close(*wall, {}), wallcode::kOk);
  EXPECT_TRUE(graph.AllFree());
}

// Code 1 fails a window only where the display-unit library answers a call that it refuses with it (a window's
// position, a loop switch), whatever the item's name; from any other call or module it says nothing against
// the window.
TEST(ScopeOutcome, CodeOneFailsAWindowOnlyAsTheUnitLibrarysAnswerToACallItRefuses) {
  const struct {
    const char* call;
    // Chooses between `NewRefusableItem` and `NewItem`, and with the module decides what code 1
    // means. Code 2 fails the window even for an item that is not refusable.
    bool refusable;
    RESULT_PAIR result;
    bool good;
  } cases[] = {
      {"a position refused", true, {1, result_module::kUnitLibrary}, false},
      {"a position placed", true, {0, result_module::kUnitLibrary}, true},
      {"a position answered by another module", true, {1, result_module::kServer}, true},
      {"a signal without reply", false, {1, result_module::kUnitLibrary}, true},
      {"a signal failed", false, {2, result_module::kUnitLibrary}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    INNER_LORQ_WINDOW_SCOPED scope(std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>(), WindowWith({}));
    // Starts as a success, so that a failed status at the end can only come from the item.
    scope.status->status = {0, result_module::kServer};
    RESULT_ITEM& item = c.refusable ? scope.NewRefusableItem() : scope.NewItem();
    // The name the library gives its item plays no part.
    item.name = c.refusable ? "SetSignal" : "SetWndPosition";
    item.result = c.result;
    EXPECT_EQ(IsScopeGood(scope), c.good);
    if (!c.good) {
      // The failing item's code and module become the status of the window.
      EXPECT_EQ(scope.status->status, c.result);
    }
  }
}

}  // namespace
