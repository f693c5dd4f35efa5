// Applying scenes: close rules and new windows in one operation, further walls, and a scene for a wall the
// manager does not hold.
#include "open_close_fixture.h"
#include "wall/wall_codes.h"
#include "wall/wall_modes.h"

namespace {

using Calls = std::vector<std::string>;

class WallModesTest : public OpenCloseTest {
 protected:
  static MODE_WINDOW SceneWindow(int signal, int row, int column) {
    MODE_WINDOW window;
    window.type = wndtype::kLsp;
    window.wndrect = {column * 100, row * 100, 100, 100};
    SPATH_ROAD road;
    road.src = {Signal(signal), restype::kSignal, -1, 0, ""};
    window.spathroad.push_back(road);
    return window;
  }
  RESULT_PAIR Apply(CWall& wall, const MODE_RESOURCE& scene) {
    results.clear();
    poster.taken.clear();
    poster.posts = 0;
    WND_RESULT_LIST discard;
    std::shared_lock engine(wall.Lock());
    return ApplyWallMode(wall, &admin, scene, results, discard);
  }
};

TEST_F(WallModesTest, UnitWindowsOfEveryDesktopAreClosedAndTheScenesWindowsOpenedInOneOperation) {
  const auto wall = UnitWall();
  INNER_CREATE_WND_PARAM onDesktop = UnitRequest(1, 0, 0);
  onDesktop.WallDesktopmode = 1;
  ASSERT_EQ(Open(*wall, {onDesktop, UnitRequest(2, 0, 1)}), wallcode::kOk);
  const std::vector<std::int32_t> before = Handles(*wall);

  MODE_RESOURCE scene;
  scene.oid = "ZEMB_MODE.s";
  scene.wallid = wall->GetWallId();
  scene.desktopmode = false;
  scene.closeDesktopType = 1;  // differs from the desktop mode: every window passes the filter
  scene.closedwndtype = {wndtype::kLsp};
  scene.window = {SceneWindow(3, 1, 0)};
  EXPECT_EQ(Apply(*wall, scene), wallcode::kOk);
  ASSERT_EQ(results.size(), 1u);
  const std::vector<std::int32_t> after = Handles(*wall);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(std::count(before.begin(), before.end(), after[0]), 0);
  // One operation posts one list: the new window and both closed ones.
  std::vector<std::int32_t> codes = MessageCodes();
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::int32_t>{msgcode::MESSAGE_OPEN_WINDOW, msgcode::MESSAGE_CLOSE_WINDOW,
                                               msgcode::MESSAGE_CLOSE_WINDOW}));
  EXPECT_EQ(poster.posts, 1);
}

TEST_F(WallModesTest, WithoutCloseRulesEachApplicationOpensNewWindowsAndUnknownFurtherWallsAreSkipped) {
  const auto wall = UnitWall();
  MODE_RESOURCE scene;
  scene.oid = "ZEMB_MODE.s";
  scene.wallid = wall->GetWallId();
  scene.window = {SceneWindow(1, 0, 0)};
  MODE_SUBWALL_ITEM elsewhere;
  elsewhere.wallid = "ZEMB_VWALL.none";
  elsewhere.window = {SceneWindow(2, 0, 1)};
  scene.slavemode.push_back(elsewhere);
  EXPECT_EQ(Apply(*wall, scene), wallcode::kOk);
  EXPECT_EQ(Apply(*wall, scene), wallcode::kOk);
  EXPECT_EQ(Handles(*wall).size(), 2u);  // two windows of signal 1 on the same cell, one per application
}

// A scene over two walls, each fed by a matrix of its own, opens them one after another: the controllers are told of
// the second wall's matrices, those its windows would switch and those of the windows it closes, before the first
// wall's first switch, so that matrices that take no connection (a rack switched off) hold the scene once, not once a
// wall. A scene whose part on the second wall opens a window there, then one whose part only closes it.
TEST_F(WallModesTest, TheControllersHearOfEveryWallsMatricesBeforeTheFirstSwitch) {
  const auto wall = UnitWall();
  const auto other = OtherUnitWall();
  const struct {
    const char* name;
    bool opens;  // else it closes the second wall's windows
    Calls calls;
  } cases[] = {
      {"opens", true, {"switch ZEMB_MATRIX.m 2->1", "switch ZEMB_MATRIX.n 3->12"}},
      {"closes", false, {"release ZEMB_MATRIX.m 2->1", "switch ZEMB_MATRIX.m 2->1", "release ZEMB_MATRIX.n 3->12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MODE_RESOURCE scene;
    scene.oid = "ZEMB_MODE.s";
    scene.wallid = wall->GetWallId();
    scene.closedwndtype = {wndtype::kLsp};
    scene.window = {SceneWindow(2, 0, 0)};
    MODE_SUBWALL_ITEM part;
    part.wallid = other->GetWallId();
    if (c.opens) {
      part.window = {SceneWindow(3, 1, 1)};
    } else {
      part.closedwndtype = {wndtype::kLsp};
    }
    scene.slavemode.push_back(part);
    controllers.ClearCalls();
    EXPECT_EQ(Apply(*wall, scene), wallcode::kOk);
    EXPECT_EQ(controllers.log.Calls(), c.calls);
    EXPECT_EQ(controllers.NotReachedFirst(), std::set<std::string>{});
  }
}

TEST_F(WallModesTest, ASceneForAnUnknownWallIsRefusedAndNoOtherWallChanges) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  const auto before = Handles(*wall);
  MODE_RESOURCE scene;
  scene.oid = "ZEMB_MODE.s";
  scene.wallid = "ZEMB_VWALL.gone";
  scene.closedwndtype = {wndtype::kLsp};
  scene.window = {SceneWindow(2, 0, 1)};
  EXPECT_EQ(Manager().ApplySceneToWall(scene), wallcode::Result(wallcode::kUnknownWall));
  EXPECT_EQ(Handles(*wall), before);

  scene.wallid = wall->GetWallId();
  EXPECT_EQ(Manager().ApplySceneToWall(scene), wallcode::kOk);
  EXPECT_EQ(Handles(*wall).size(), 1u);
  EXPECT_NE(Handles(*wall), before);
}

TEST_F(WallModesTest, AWallsWindowsBecomeSceneWindowsInListOrder) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0), UnitRequest(2, 1, 1)}), wallcode::kOk);
  MODE_RESOURCE scene;
  Manager().CollectAllWallWindows(scene);
  ASSERT_EQ(scene.window.size(), 2u);
  EXPECT_EQ(scene.window[0].wndrect, (WND_RECT{0, 0, 100, 100}));
  // A scene keeps the source of a unit window's route, not the route itself.
  SPATH_ROAD source;
  source.src = UnitRoad(2, 1, 1).src;
  EXPECT_EQ(scene.window[1].spathroad, (SPATH_ROAD_LIST{source}));
  EXPECT_EQ(scene.window[1].cube, 1);
  EXPECT_EQ(scene.window[1].loop, 0);
  EXPECT_TRUE(scene.slavemode.empty());
  // The scene names the wall it was taken from, so that it can be applied again.
  EXPECT_EQ(scene.wallid, wall->GetWallId());
  EXPECT_EQ(Manager().ApplySceneToWall(scene), wallcode::kOk);
  EXPECT_EQ(Handles(*wall).size(), 4u);
}

// The scene dialog reads a wall's windows through a view that keeps the list locked; the view names the
// wall for as long as it lives.
TEST_F(WallModesTest, AWindowListViewNamesItsWallWhileItLives) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  std::unique_ptr<CWallWndListLock> view;
  ASSERT_EQ(wall->LockWndList(view), wallcode::kOk);
  const std::string overwrite(wall->GetWallId().size(), '#');
  EXPECT_EQ(view->WallName(), wall->GetWallId()) << overwrite;
  EXPECT_EQ(view->Windows().size(), 1u);
}

TEST_F(WallModesTest, SceneWindowsCountTheUnitsTheySpanAndTheUnitsTheyAreLoopedThrough) {
  const auto wall = UnitWall();
  // One window over two units; one whose route reaches unit (0, 1) through the interface of unit (0, 0).
  auto spanning = MakeWindow(901, wndtype::kLsp, {0, 100, 200, 100});
  spanning->spathroad = {UnitRoad(1, 1, 0), UnitRoad(1, 1, 1)};
  auto looped = MakeWindow(902, wndtype::kLsp, {100, 0, 100, 100});
  SPATH_ROAD road = UnitRoad(2, 0, 1);
  road.routing.insert(road.routing.begin() + 1, UnitRoad(2, 0, 0).routing[1]);
  looped->spathroad = {road};
  PutWindow(*wall, std::move(spanning));
  PutWindow(*wall, std::move(looped));

  std::vector<MODE_WINDOW> windows;
  wall->CollectModeWnds(windows);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].cube, 2);
  EXPECT_EQ(windows[0].loop, 0);
  EXPECT_EQ(windows[0].spathroad.size(), 1u);  // one source, kept once
  EXPECT_EQ(windows[1].cube, 1);
  EXPECT_EQ(windows[1].loop, 1);
  {
    std::shared_lock list(wall->WndMgr());
    EXPECT_EQ(wall->WndMgr().Windows().front()->spathroad.size(), 2u) << "the live routes stay as they are";
  }

  // Applied again, the looped window opens after the others.
  MODE_RESOURCE scene;
  scene.oid = "ZEMB_MODE.s";
  scene.wallid = wall->GetWallId();
  scene.window = {windows[1], windows[0]};
  scene.window[0].wndrect = {100, 100, 100, 100};
  scene.window[1].wndrect = {0, 0, 100, 100};
  EXPECT_EQ(Apply(*wall, scene), wallcode::kOk);
  const std::vector<std::int32_t> handles = Handles(*wall);
  ASSERT_EQ(handles.size(), 4u);
  std::shared_lock list(wall->WndMgr());
  const auto opened = std::next(wall->WndMgr().Windows().begin(), 2);
  EXPECT_EQ((*opened)->wndrect, (WND_RECT{0, 0, 100, 100}));
  EXPECT_EQ((*std::next(opened))->wndrect, (WND_RECT{100, 100, 100, 100}));
}

}  // namespace
