/*
 * Checks what the unit command sender sends, by running it against fake units and a fake sleeper
 * that record instead of acting. Both fakes write into one shared log, so a test can compare the
 * exact order of sends and pauses, while the units also keep the calls and their action numbers.
 * The combo tests then follow how the selected entry and the all-units check box set the sender's
 * target. A last test covers writing integers as text.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "gui/unit_commands.h"
#include "gui/unit_selector.h"
#include "platform/device_action.h"
#include "gui_fixtures.h"

namespace {

using gui_test::FakeSleeper;
using gui_test::FakeUnits;
using gui_test::MakeWall;

class UnitCommands : public testing::Test {
 protected:
  UnitCommands() {
    units.log = &log;
    sleeper.log = &log;
  }
  std::vector<std::string> log;
  FakeUnits units;
  FakeSleeper sleeper;
  // Built from units and sleeper, so it stays declared after them: members are initialised in the
  // order of their declaration.
  CUnitCommandSender sender{units, sleeper};
};

TEST_F(UnitCommands, SendsEachParameterToTheTargetWithPausesBetweenTheParametersOfOneAction) {
  sender.SetTargetWall("ZEMB_VWALL.w1");
  sender.SetTargetUnit("ZEMB_UNIT.u0-1");
  // Three parameters give two pauses of 100, between them and not after the last: the OSD command
  // follows "ColorB=30" directly. The pause of 30 in the log comes from the explicit Pause call
  // alone.
  sender.SendUnitParams({{"ColorR", "10"}, {"ColorG", "20"}, {"ColorB", "30"}});
  sender.SendOsdCommand("MENU_UP");
  sender.SendUnitParam("InfraredAddr", "3");
  sender.Pause(CUnitCommandSender::kInfraredPauseMs);
  sender.SendUnitParam("Caption", "x");
  EXPECT_EQ(log, (std::vector<std::string>{"send ZEMB_UNIT.u0-1 ColorR=10", "pause 100", "send ZEMB_UNIT.u0-1 ColorG=20",
                                           "pause 100", "send ZEMB_UNIT.u0-1 ColorB=30",
                                           "send ZEMB_UNIT.u0-1 OSDMENU=MENU_UP", "send ZEMB_UNIT.u0-1 InfraredAddr=3",
                                           "pause 30", "send ZEMB_UNIT.u0-1 Caption=x"}));
  ASSERT_FALSE(units.calls.empty());
  EXPECT_EQ(units.calls[0].wall, "ZEMB_VWALL.w1");
  // One option per call shows that the parameters go out one by one, not bundled.
  for (const auto& call : units.calls) EXPECT_EQ(call.options.size(), 1u);
}

// Each command of a dialog is one operator action, with every parameter of it: a unit line that stalls is
// waited for once in it.
TEST_F(UnitCommands, EachCommandIsAnActionOfItsOwnWithEveryParameterInIt) {
  sender.SendUnitParams({{"ColorR", "10"}, {"ColorG", "20"}, {"ColorB", "30"}});
  sender.SendOsdCommand("MENU_UP");
  sender.SendOsdCommand("MENU_DOWN");
  const auto& actions = units.actions;
  // Three parameters and two commands make five sends: entries 0 to 2 belong to the first action,
  // 3 and 4 to one each. The assertion stops the test before a shorter list is indexed.
  ASSERT_EQ(actions.size(), 5u);
  EXPECT_NE(actions[0], 0u);
  EXPECT_EQ(actions[1], actions[0]);
  EXPECT_EQ(actions[2], actions[0]);
  EXPECT_NE(actions[3], 0u);
  EXPECT_NE(actions[3], actions[0]);
  EXPECT_NE(actions[4], 0u);
  EXPECT_NE(actions[4], actions[3]);
  // Once the commands have returned, no action stays current for later work to join by mistake.
  EXPECT_EQ(platform::DeviceAction::Current(), nullptr);
}

TEST_F(UnitCommands, OfflineDebuggingSendsNothingButKeepsThePauses) {
  units.offline = true;
  sender.SendUnitParams({{"a", "1"}, {"b", "2"}});
  EXPECT_EQ(log, (std::vector<std::string>{"pause 100"}));
  EXPECT_TRUE(units.calls.empty());
}

TEST_F(UnitCommands, TheUnitSelectorListsUnitsSortedAndAddressesTheChosenOne) {
  gui_test::App();
  auto wall = MakeWall(10, 12);
  std::reverse(wall->lsp.begin(), wall->lsp.end());  // the stored order does not matter
  QComboBox combo;
  QCheckBox all;
  sender.SetTargetWall(wall->oid);

  FillUnitCombo(combo, *wall, "ZEMB_UNIT.u1-2", sender);
  // 10 rows of 12 units, listed row by row: index 107 is 8 * 12 + 11, the last of row 9, and 108
  // starts row 10. The labels count from 1 and the OIDs from 0, so u1-2 shows as "02-03".
  ASSERT_EQ(combo.count(), 120);
  EXPECT_EQ(combo.itemText(0), "01-01");
  EXPECT_EQ(combo.itemText(107), "09-12");
  EXPECT_EQ(combo.itemText(108), "10-01");
  EXPECT_EQ(combo.currentText(), "02-03");
  EXPECT_EQ(sender.TargetUnit(), "ZEMB_UNIT.u1-2");

  // An empty or unknown initial unit selects 01-01 and addresses that unit.
  for (const char* initial : {"", "ZEMB_UNIT.elsewhere"}) {
    FillUnitCombo(combo, *wall, initial, sender);
    EXPECT_EQ(combo.currentText(), "01-01");
    EXPECT_EQ(sender.TargetUnit(), "ZEMB_UNIT.u0-0");
  }

  combo.setCurrentIndex(combo.findText("03-04"));
  SetTargetUnitFromCombo(combo, sender);
  EXPECT_EQ(sender.TargetUnit(), "ZEMB_UNIT.u2-3");
  all.setChecked(true);
  // Checking the box empties the target and disables the combo but leaves its selection, so
  // unchecking it addresses u2-3 again.
  EXPECT_TRUE(ApplyAllUnitsCheck(all, combo, sender));
  EXPECT_FALSE(combo.isEnabled());
  EXPECT_EQ(sender.TargetUnit(), "");
  all.setChecked(false);
  EXPECT_FALSE(ApplyAllUnitsCheck(all, combo, sender));
  EXPECT_TRUE(combo.isEnabled());
  EXPECT_EQ(sender.TargetUnit(), "ZEMB_UNIT.u2-3");
}

TEST_F(UnitCommands, AnEmptyUnitSelectionNeverSendsToAUnitChosenEarlier) {
  gui_test::App();
  QComboBox combo;
  QCheckBox all;
  FillUnitCombo(combo, *MakeWall(2, 2), "ZEMB_UNIT.u1-1", sender);
  ASSERT_EQ(sender.TargetUnit(), "ZEMB_UNIT.u1-1");

  auto empty = MakeWall(0, 0);
  // The first fill left u1-1 as the target. Refilling from a wall without units must drop it, or
  // the "CubePower" commands below would reach that unit.
  FillUnitCombo(combo, *empty, "", sender);
  EXPECT_EQ(combo.currentIndex(), -1);
  sender.SendUnitParam("CubePower", "OFF");
  ApplyAllUnitsCheck(all, combo, sender);  // unchecked, nothing to select
  sender.SendUnitParam("CubePower", "OFF");
  EXPECT_TRUE(units.calls.empty());

  // A wall without a unit in the first cell leaves the combo without a selection too.
  auto holes = MakeWall(2, 2);
  // Three units remain in the list, yet none of them is selected in place of the missing one.
  holes->lsp.erase(holes->lsp.begin());
  FillUnitCombo(combo, *holes, "", sender);
  EXPECT_EQ(combo.currentIndex(), -1);
  sender.SendUnitParam("CubePower", "OFF");
  EXPECT_TRUE(units.calls.empty());
}

TEST(IntToWString, WritesPlainDecimals) {
  std::string text = "old";
  // The text starts as "old" to show that it is replaced, not appended to. INT32_MIN is the edge
  // case: its positive counterpart does not fit in 32 bits, so negating it first would overflow.
  for (const auto& [value, expected] : std::vector<std::pair<std::int32_t, std::string>>{
           {0, "0"}, {128, "128"}, {65535, "65535"}, {-5, "-5"}, {INT32_MIN, "-2147483648"}}) {
    IntToWString(text, value);
    EXPECT_EQ(text, expected);
  }
}

}  // namespace
