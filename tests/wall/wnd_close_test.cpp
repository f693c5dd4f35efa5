// Closing and clearing windows, and the symmetry of everything opening occupies and closing releases.
#include "open_close_fixture.h"
#include "wall/wall_codes.h"

namespace {

std::vector<std::set<std::int32_t>> ClearKinds(RecordingPoster& poster) {
  std::vector<std::set<std::int32_t>> kinds;
  for (const auto& message : poster.taken) {
    if (message->code == msgcode::MESSAGE_CLEAR_WINDOW) kinds.push_back(static_cast<MSG_CLEAR_WND&>(*message).kinds);
  }
  return kinds;
}

TEST_F(OpenCloseTest, ClearingAnEmptyWallClearsItsDevicesAndPostsOneClearMessage) {
  const auto wall = UnitWall();
  cubeSdk.log.Clear();
  ASSERT_EQ(Close(*wall, {}), wallcode::kOk);
  EXPECT_EQ(cubeSdk.log.Calls(), (std::vector<std::string>{"close-all ZEMB_VWALL.w"}));
  EXPECT_EQ(ClearKinds(poster), (std::vector<std::set<std::int32_t>>{{1, 2, 3, 4, 6}}));
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLEAR_WINDOW}));
}

TEST_F(OpenCloseTest, AWallListedAsNeverClearedKeepsItsUnits) {
  WriteOptionFile(R"(<item oid="DisableClearCubeWall"><wall><item>ZEMB_VWALL.w</item></wall></item>)");
  const auto wall = UnitWall();
  cubeSdk.log.Clear();
  ASSERT_EQ(Close(*wall, {}), wallcode::kOk);
  EXPECT_TRUE(cubeSdk.log.Calls().empty());
  EXPECT_EQ(ClearKinds(poster), (std::vector<std::set<std::int32_t>>{{2, 3, 4, 6}}));
}

TEST_F(OpenCloseTest, ClearingAWallWithUnitWindowsClosesThemAsAWholeAfterTakingThem) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0), UnitRequest(2, 1, 1)}), wallcode::kOk);
  cubeSdk.log.Clear();
  ASSERT_EQ(Close(*wall, {}), wallcode::kOk);
  const auto calls = cubeSdk.log.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "close-all ZEMB_VWALL.w");
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.rfind("CloseLspWnd", 0) == 0; }), 0);
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLEAR_WINDOW, msgcode::MESSAGE_CLOSE_WINDOW,
                                                      msgcode::MESSAGE_CLOSE_WINDOW}));
  EXPECT_EQ(ClearKinds(poster), (std::vector<std::set<std::int32_t>>{{2, 3, 4, 6}}));
  EXPECT_TRUE(Handles(*wall).empty());
  ExpectAllReleased("cleared");
}

// The last unit windows closed by id go as a whole: each window is told closed by that one command, with
// one good item before its units' releases, and none is closed on its units.
TEST_F(OpenCloseTest, ClosingTheLastUnitWindowsGivesEachOneItemOfTheWholeClose) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0, 0), UnitRequest(2, 1, 1, 1), UnitRequest(3, 0, 1, 2)}), wallcode::kOk);
  const std::vector<std::int32_t> ids = Handles(*wall);
  ASSERT_EQ(ids.size(), 3u);
  cubeSdk.log.Clear();
  ASSERT_EQ(Close(*wall, {ids.begin(), ids.end()}), wallcode::kOk);
  EXPECT_EQ(cubeSdk.log.Calls().front(), "close-all ZEMB_VWALL.w");
  const auto calls = cubeSdk.log.Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.rfind("CloseLspWnd", 0) == 0; }), 0);
  // Each window's first item is the whole close's; its units' own releases follow.
  std::vector<std::string> items;
  for (const auto& result : results) {
    EXPECT_EQ(result.status, wallcode::kOk);
    for (const auto& item : result.items) {
      const auto window = std::find(ids.begin(), ids.end(), result.handle) - ids.begin();
      items.push_back(std::to_string(window) + " " + item.name + " " + std::to_string(item.result.code));
    }
  }
  EXPECT_EQ(items, (std::vector<std::string>{"0  0", "0 ReleaseInner 0", "1  0", "1 ReleaseInner 0", "2  0",
                                             "2 ReleaseInner 0"}));
  EXPECT_TRUE(Handles(*wall).empty());
  ExpectAllReleased("closed as a whole");
}

TEST_F(OpenCloseTest, ClosingByIdReportsMissingAndLockedWindows) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0), UnitRequest(2, 0, 1), UnitRequest(3, 1, 0)}), wallcode::kOk);
  const std::vector<std::int32_t> ids = Handles(*wall);
  {
    const auto change = wall->LockOperationAndWnds();
    wall->WndMgr().Windows().back()->style |= wndstyle::kLocked;
  }
  cubeSdk.log.Clear();
  // The first closes with its own command (another unit window stays); 999 is not on the wall; the third is locked.
  EXPECT_EQ(Close(*wall, {ids[0], 999, ids[2]}), wallcode::kPartly);
  std::map<std::int32_t, RESULT_PAIR> byId;
  for (const auto& result : results) byId[result.handle] = result.status;
  EXPECT_EQ(byId[ids[0]], wallcode::kOk);
  EXPECT_EQ(byId[999], wallcode::Result(wallcode::kWndNotOnWall));
  EXPECT_EQ(byId[ids[2]], wallcode::Result(wallcode::kWndLocked));
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{ids[1], ids[2]}));
  const auto calls = cubeSdk.log.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ReleaseInner 0,0 port 1 input 1"), calls.end());
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.rfind("close-all", 0) == 0; }), 0);
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW}));
}

TEST_F(OpenCloseTest, AWindowWhoseDeviceCloseFailsGoesBackToTheEndOfTheList) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0), UnitRequest(2, 0, 1)}), wallcode::kOk);
  const std::vector<std::int32_t> ids = Handles(*wall);
  cubeSdk.answers = {{"CloseLspWnd", {0x1005, result_module::kUnitLibrary}}};
  EXPECT_EQ(Close(*wall, {ids[0]}), wallcode::kPartly);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, (RESULT_PAIR{0x1005, result_module::kUnitLibrary}));
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{ids[1], ids[0]}));
  EXPECT_TRUE(MessageCodes().empty());
  // It kept its routes: closing it later releases them once.
  cubeSdk.answers.clear();
  ASSERT_EQ(Close(*wall, {ids[0], ids[1]}), wallcode::kOk);
  ExpectAllReleased("closed after a failure");
}

// Opens, failed opens and closes in any order leave every use count, slot and device state where it began.
struct Step {
  // 'o' open, 'f' open that fails on its device, 'c' close, 'x' clear, 'p' processor open; a window taken
  // over in its place by a request that keeps its id: 'r' re-routed, 'e' re-routed but failing on its
  // device, 'n' replaced by a new window (its source cannot be re-routed), 'k' kept (no route at all)
  char what;
  int signal;
  int cell;  // 0..3 on the unit wall
};

// A stored wall changed into a geometry the engine refuses is cleared on its devices as any change of
// geometry clears it, and the view is told, before its engine goes.
TEST_F(OpenCloseTest, AWallChangedIntoARefusedGeometryIsClearedBeforeItsEngineGoes) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  poster.taken.clear();
  trace.Clear();
  cubeSdk.log.Clear();
  auto broken = std::make_shared<WALL_RESOURCE>(*wall->WallResource());
  broken->row = 0;
  Manager().OnWallsModified({broken});
  EXPECT_FALSE(Manager().GetWall(broken->oid));
  EXPECT_EQ(ClearKinds(poster), (std::vector<std::set<std::int32_t>>{{1, 2, 3, 4, 6}}));
  const auto calls = cubeSdk.log.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "close-all " + broken->oid), calls.end());
  EXPECT_TRUE(graph.AllFree());
  EXPECT_TRUE(controllers.switched.empty());
  EXPECT_TRUE(cubeSdk.inner.empty());
}

// Devices of two walls, each fed by a matrix of its own, deleted in one change (those their windows end on): the
// walls close their windows one after another, and the controllers are told of both walls' matrices before the
// first release.
TEST_F(OpenCloseTest, DevicesDeletedOnTwoWallsHaveTheControllersHearOfBothWallsMatricesFirst) {
  const auto wall = UnitWall();
  const auto other = OtherUnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  ASSERT_EQ(Open(*other, {UnitRequest(2, 1, 1)}), wallcode::kOk);
  controllers.ClearCalls();
  Manager().OnDevicesDeleted({std::make_shared<LORQ_RESOURCE>(UnitRoad(1, 0, 0).dest.oid, restype::kUnit, ""),
                              std::make_shared<LORQ_RESOURCE>(UnitRoad(2, 1, 1, "v").dest.oid, restype::kUnit, "")});
  EXPECT_TRUE(Handles(*wall).empty());
  EXPECT_TRUE(Handles(*other).empty());
  EXPECT_EQ(controllers.log.Calls().size(), 2u);
  EXPECT_EQ(controllers.NotReachedFirst(), std::set<std::string>{});
  EXPECT_TRUE(controllers.switched.empty());
}

class SymmetryTest : public OpenCloseTest {
 protected:
  void Run(CWall& units, CWall& procs, const std::vector<Step>& steps, const std::string& what) {
    for (const Step& step : steps) {
      switch (step.what) {
        case 'o':
        case 'f':
          if (step.what == 'f') cubeSdk.answers = {{"SetWndPosition", {0x1001, result_module::kUnitLibrary}}};
          Open(units, {UnitRequest(step.signal, step.cell / 2, step.cell % 2)});
          cubeSdk.answers.clear();
          break;
        case 'p':
          Open(procs, {Request(11 + step.signal % 3, wndtype::kDsp, {(step.cell % 2) * 100, (step.cell / 2) * 100, 100, 100})});
          break;
        case 'c': {
          const auto ids = Handles(units);
          if (!ids.empty()) Close(units, {ids[static_cast<std::size_t>(step.cell) % ids.size()]});
          break;
        }
        case 'x':
          Close(units, {});
          Close(procs, {});
          break;
        case 'r':
        case 'e':
        case 'n':
        case 'k':
          TakeOver(units, step);
          break;
      }
    }
    Close(units, {});
    Close(procs, {});
    ExpectAllReleased(what);
  }
  void TakeOver(CWall& units, const Step& step) {
    WND_RECT rect;
    std::int32_t id = -1;
    {
      std::shared_lock list(units.WndMgr());
      const auto& windows = units.WndMgr().Windows();
      if (windows.empty()) return;
      const auto& window = *std::next(windows.begin(), static_cast<long>(static_cast<std::size_t>(step.cell) % windows.size()));
      rect = window->wndrect;
      id = window->handle;
    }
    const int signal = step.what == 'n' ? 5 : step.what == 'k' ? 6 : step.signal;
    auto request = Request(signal, wndtype::kLsp, rect);
    request.handle = id;
    if (step.what == 'e') cubeSdk.answers = {{"SwitchInner", {0x1009, result_module::kUnitLibrary}}};
    const int searches = graph.innerSearches;
    const bool served = step.what == 'r' || step.what == 'n';
    EXPECT_EQ(Open(units, {request}), served ? wallcode::kOk : wallcode::kPartly) << step.what;
    EXPECT_EQ(graph.innerSearches, searches + 1) << step.what;
    cubeSdk.answers.clear();
  }
};

TEST_F(SymmetryTest, EverySequenceGivesBackWhatItTook) {
  const auto units = UnitWall();
  const auto procs = ProcessorWall(3);
  PutSignal(6);
  processors.plugin = true;
  const std::vector<std::pair<const char*, std::vector<Step>>> sequences{
      {"open and close", {{'o', 1, 0}, {'c', 0, 0}}},
      {"failed open", {{'f', 1, 0}}},
      {"two on one matrix output", {{'o', 1, 0}, {'o', 2, 0}, {'c', 0, 0}}},
      {"replace by kept id", {{'o', 1, 0}, {'o', 2, 1}, {'c', 0, 1}, {'o', 3, 1}}},
      {"processor windows", {{'p', 0, 0}, {'p', 1, 1}, {'x', 0, 0}}},
      {"failures between", {{'o', 1, 0}, {'f', 2, 1}, {'o', 3, 2}, {'c', 0, 0}, {'f', 4, 3}}},
      {"re-routed", {{'o', 1, 0}, {'r', 2, 0}, {'c', 0, 0}}},
      {"re-routed twice beside another", {{'o', 1, 0}, {'o', 3, 1}, {'r', 2, 0}, {'r', 4, 1}, {'r', 1, 0}}},
      {"re-route failing on its device", {{'o', 1, 0}, {'o', 2, 1}, {'e', 3, 0}}},
      {"replaced, then re-routed", {{'o', 1, 0}, {'n', 0, 0}, {'r', 3, 0}}},
      {"kept", {{'o', 1, 0}, {'k', 0, 0}, {'r', 2, 0}}},
  };
  for (const auto& [what, steps] : sequences) Run(*units, *procs, steps, what);

  std::mt19937 random(20240613);
  for (int round = 0; round < 20; ++round) {
    std::vector<Step> steps;
    for (int i = 0; i < 12; ++i) {
      const char kinds[] = {'o', 'o', 'f', 'c', 'c', 'p', 'x', 'r', 'r', 'e', 'n', 'k'};
      steps.push_back({kinds[random() % std::size(kinds)], 1 + static_cast<int>(random() % 4),
                       static_cast<int>(random() % 4)});
    }
    Run(*units, *procs, steps, "random round " + std::to_string(round));
  }
}

}  // namespace
