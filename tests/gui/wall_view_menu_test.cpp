/*
 * Drives the wall view's context menu and its command handler, and compares what reaches the
 * recording wall and unit fakes. A test sets the coming menu answer with ChooseFromMenu and then
 * right-clicks, or calls OnCommand directly to skip the menu. Window commands end up in
 * walls.calls, power commands in units.calls and operator messages in notifier.messages. The tests
 * share the fixture's view, selection and services, so the order of clicks, commands and engine
 * messages within a test matters.
 */
#include "wall_view_fixture.h"

namespace {

using namespace gui_test;

using MenuItems = std::vector<std::pair<std::string, int>>;

class WallViewMenu : public WallViewTest {};

TEST_F(WallViewMenu, TheMenuListsItsItemsAndNamesTheClickedCellInTheUnitItems) {
  ShowView(MakeWall(2, 12), {1200, 400});
  CZEMBWnd* child = Open(5, {0, 0, 1920, 1080});
  ASSERT_TRUE(child);
  const MenuItems common{{"整墙开机", 32997}, {"整墙关机", 32999}, {"单屏显示", 33013}, {"拼接显示", 33014}};
  // Builds the whole menu in order. The two items about the clicked window come first and only for
  // a click on a child, while the rest is the same for both places. Only the two unit power
  // captions are passed in, because they carry the cell name and are the only ones expected to
  // change with the language.
  const auto expected = [&](bool onChild, const char* on, const char* off) {
    MenuItems items;
    if (onChild) items = {{"关闭当前窗口", 32965}, {"关闭其它窗口", 32966}};
    items.push_back({"关闭所有窗口", 32967});
    items.push_back({"单元开关", 0});
    items.push_back({std::string("  ") + on, 32968});
    items.push_back({std::string("  ") + off, 32969});
    items.insert(items.end(), common.begin(), common.end());
    return items;
  };
  ChooseFromMenu(0);
  RightClick(view.get(), CellCentre(1, 10));  // the second row, the eleventh column
  EXPECT_EQ(menuShown, expected(false, "打开[02-11]", "关闭[02-11]"));
  // The point is relative to the child, which covers the first 1920 x 1080 cell, so the unit items
  // must name 01-01.
  RightClick(child, {20, 40});
  EXPECT_EQ(menuShown, expected(true, "打开[01-01]", "关闭[01-01]"));
  EXPECT_EQ(selectedAtMenu, child);
  services.language = "en";
  ShowView(MakeWall(2, 12), {1200, 400});
  ChooseFromMenu(0);
  RightClick(view.get(), CellCentre(1, 10));
  EXPECT_EQ(menuShown, expected(false, "Power on [02-11]", "Power off [02-11]"));
  // Answer 0 stands for a menu closed without a choice, so building and showing the menu must send
  // nothing.
  EXPECT_TRUE(walls.calls.empty());
  EXPECT_TRUE(units.calls.empty());
}

TEST_F(WallViewMenu, RightClickingAWindowSelectsItBeforeTheMenuIsBuilt) {
  ShowView(MakeWall(4, 4));
  CZEMBWnd* a = Open(1, {0, 0, 1920, 1080});
  CZEMBWnd* b = Open(2, {1920, 0, 1920, 1080});
  // Window a is selected first so that the right-click on b has to move the selection. If the
  // selection stayed on a, the close below would carry id 1 instead of 2.
  Click(a, {20, 40});
  ASSERT_EQ(view->SelectedChild(), a);
  ChooseFromMenu(32965);
  RightClick(b, {20, 40});
  EXPECT_EQ(selectedAtMenu, b);
  ASSERT_EQ(walls.Ops(), std::vector<std::string>{"close"});
  EXPECT_EQ(walls.calls[0].ids, (WND_ID_LIST{2}));
  // "Close other windows" closes every window but the selected one, and sends nothing when that is all.
  ChooseFromMenu(32966);
  RightClick(b, {20, 40});
  EXPECT_EQ(walls.calls.back().ids, (WND_ID_LIST{1}));
  // Sending a close does not remove the child. Window 2 was already asked to close above, yet b
  // can still be clicked; only this message from the engine takes window 1 out of the view. With b
  // alone left, the same command has no ids to send and the call count stays at 2.
  view->OnWndMessage(CloseMsg(1));
  RightClick(b, {20, 40});
  EXPECT_EQ(walls.calls.size(), 2u);
  EXPECT_EQ(view->Children().size(), 1u);
}

TEST_F(WallViewMenu, ClosingAllWindowsClearsTheWallEvenWithNoWindowShown) {
  ShowView(MakeWall(4, 4));
  view->OnCommand(32965);  // no selected child: ignored
  view->OnCommand(32966);  // no children: nothing to close
  view->OnCommand(32967);
  EXPECT_EQ(walls.Ops(), std::vector<std::string>{"clear"});
  EXPECT_EQ(walls.calls[0].wall, kWallOid);
  // A close without ids never reaches an engine, which would clear the wall.
  WND_RESULT_LIST results;
  EXPECT_FALSE(walls.CloseWnds(kWallOid, {}, results));
  EXPECT_EQ(walls.calls.size(), 1u);
}

TEST_F(WallViewMenu, UnitPowerGoesToTheUnitOfTheClickedCellAndWallPowerToEveryUnit) {
  auto wallRecord = MakeWall(2, 3);
  // Units are stored row by row, so row 1, column 2 of a three-column wall is index 1 * 3 + 2 = 5.
  wallRecord->lsp.erase(wallRecord->lsp.begin() + 5);  // no unit at row 1, column 2
  ShowView(wallRecord);
  const auto power = [&](const char* value) { return CUBE_TEXT_PAIR_LIST{{"CubePower", value}}; };
  ChooseFromMenu(32968);
  RightClick(view.get(), CellCentre(1, 1));
  ChooseFromMenu(32969);
  RightClick(view.get(), CellCentre(0, 2));
  RightClick(view.get(), CellCentre(1, 2));  // no unit there: nothing sent
  view->OnCommand(32997);
  view->OnCommand(32999);
  // Unit identifiers count rows and columns from 0, unlike the menu captions, which count from 1.
  // An empty unit identifier addresses the whole wall, so wall power takes one call however many
  // units there are.
  EXPECT_EQ(units.calls, (std::vector<UNIT_CALL>{{kWallOid, "ZEMB_UNIT.u1-1", power("ON")},
                                                 {kWallOid, "ZEMB_UNIT.u0-2", power("OFF")},
                                                 {kWallOid, "", power("ON")},
                                                 {kWallOid, "", power("OFF")}}));
  // Each is one operator action: a unit line that stalls is waited for once in it.
  ASSERT_EQ(units.actions.size(), 4u);
  // Four distinct non-zero numbers show that each command ran inside a device action of its own.
  // The check after them shows that no action is left current once the commands have returned.
  EXPECT_EQ(std::set<std::uint64_t>(units.actions.begin(), units.actions.end()).size(), 4u);
  EXPECT_EQ(std::count(units.actions.begin(), units.actions.end(), 0u), 0);
  EXPECT_EQ(platform::DeviceAction::Current(), nullptr);
  // With the units offline, the four power commands add no call to the four already recorded and
  // show the operator no message.
  units.offline = true;
  for (const int command : {32968, 32969, 32997, 32999}) view->OnCommand(command);
  EXPECT_EQ(units.calls.size(), 4u);
  EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(WallViewMenu, SingleScreenAndSplicingDisplayClearTheWallAndFillItWithTheSignal) {
  ShowView(MakeWall(2, 3));
  view->OnCommand(33013);
  // The clear must come before the opens, or it would remove the windows just placed. Each cell is
  // its own open request, so calls[0] is the clear and cell i is found at calls[i + 1].
  ASSERT_EQ(walls.Ops(), (std::vector<std::string>{"clear", "open", "open", "open", "open", "open", "open"}));
  const WND_RECT cells[6] = {{0, 0, 1920, 1080},    {1920, 0, 1920, 1080},    {3840, 0, 1920, 1080},
                             {0, 1080, 1920, 1080}, {1920, 1080, 1920, 1080}, {3840, 1080, 1920, 1080}};
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(walls.calls[i + 1].opens.size(), 1u);
    EXPECT_EQ(walls.calls[i + 1].opens[0].wndrect, cells[i]);
    EXPECT_EQ(walls.calls[i + 1].opens[0].spathroad[0].src.oid, "ZEMB_SIGNAL.cam1");
  }
  walls.calls.clear();
  view->OnCommand(33014);
  ASSERT_EQ(walls.Ops(), (std::vector<std::string>{"clear", "open"}));
  // One window spans the whole wall: 3 columns * 1920 = 5760 wide and 2 rows * 1080 = 2160 high.
  EXPECT_EQ(walls.calls[1].opens[0].wndrect, (WND_RECT{0, 0, 5760, 2160}));

  // Each request stands alone, and says "No Channel" for itself.
  walls.calls.clear();
  // Two of the six statuses are failures, so two messages are expected: a failed open neither
  // stops the later ones nor shares its message with them.
  walls.statuses = {0x3007, 0, 0x3007, 0, 0, 0};
  view->OnCommand(33013);
  EXPECT_EQ(notifier.messages.size(), 2u);
}

TEST_F(WallViewMenu, FillingTheWallWithoutASelectedSignalAsksForOne) {
  services.language = "en";
  ShowView(MakeWall(2, 3));
  // The signal has to be checked before the clear is sent. Otherwise a fill without a signal would
  // empty the wall and put nothing in its place, which the empty call list rules out.
  selection.signal = nullptr;
  view->OnCommand(33013);
  view->OnCommand(33014);
  EXPECT_EQ(notifier.messages, (std::vector<std::string>{"请选择目标信号源！", "请选择目标信号源！"}));
  EXPECT_TRUE(walls.calls.empty());
}

TEST_F(WallViewMenu, CommandsForAWallWhoseEngineIsGoneSendNothing) {
  ShowView(MakeWall(2, 3));
  Open(1, {0, 0, 1920, 1080});
  // The engine goes away after the wall is shown, so the view still holds its wall record.
  // Clearing and filling need no open window, so the empty call list comes from the absent engine
  // and not from a lack of work.
  walls.engines.clear();
  for (const int command : {32965, 32966, 32967, 33013, 33014}) view->OnCommand(command);
  EXPECT_TRUE(walls.calls.empty());
  EXPECT_TRUE(notifier.messages.empty());
}

}  // namespace
