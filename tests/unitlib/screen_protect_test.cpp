/*
 * Follows screen-protection plans from XML text to timed actions, and show-mode plans alongside
 * them. The ScreenProtectPlans tests drive the parser and a CScreenProtectSchedules directly: text
 * is merged, the actions are rebuilt, and a recording host shows what an action calls. The
 * ScreenProtect tests use the started library, where setting the "auto_screen_protect" data merges
 * the plans, saves them to a file and rebuilds the actions. The plan table holds walls that aren't
 * registered yet, while the host is shown registered walls only.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "unitlib/screen_protect_plans.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadBytes;
using test_support::WriteBytes;


// The fields are inserted as raw XML after the wall's id, so an empty string makes a plan that
// consists of defaults.
std::string PlanItem(const std::string& wall, const std::string& fields) {
  return "<item><wallid>" + wall + "</wallid>" + fields + "</item>";
}
std::string PlansText(const std::string& items) {
  return "<VResource version=\"1\"><AutoScreenProtects>" + items + "</AutoScreenProtects></VResource>";
}

// Records the calls in order instead of acting on them, so a test can see which wall or show mode
// an action was bound to.
class NoHost : public ITimeActionHost {
 public:
  void RunScreenProtect(const std::string& wallId) override { ran.push_back("protect " + wallId); }
  void RunAutoShowMode(const std::string& id) override { ran.push_back("show " + id); }
  std::vector<std::string> ran;
};

// Reduces the actions to time and wall so that lists can be compared by value. The cast relies on
// this list holding ScreenProtect actions only.
std::vector<std::pair<std::int32_t, std::string>> ProtectActions(const CScreenProtectSchedules& schedules) {
  std::vector<std::pair<std::int32_t, std::string>> actions;
  for (const auto& action : schedules.ScreenProtectActions()) {
    actions.emplace_back(action->time, static_cast<const ScreenProtect&>(*action).wallId);
  }
  return actions;
}

TEST(ScreenProtectPlans, ActionTimesFromStartAndAdvanceTimes) {
  struct Case {
    std::uint32_t start, advance;
    std::int32_t second;
  };
  // The result is start minus advance, brought into the range 0 to 86399. 300 - 600 is -300, which
  // becomes 86100 on the day before; 0 - 100000 needs two days added and gives 72800. Both inputs
  // are unsigned, so subtracting them in 32 bits would wrap and give 22996 for the first case.
  for (const Case& c : {Case{300, 600, 86100}, Case{86400, 0, 0}, Case{21600, 600, 21000}, Case{0, 86400, 0},
                        Case{90000, 100, 3500}, Case{0, 100000, 72800}, Case{600, 600, 0}}) {
    EXPECT_EQ(AdvanceNoticeSecond(c.start, c.advance), c.second) << c.start << " " << c.advance;
  }
}

TEST(ScreenProtectPlans, ReadsPlansByTheRules) {
  // The start time "x" is skipped while 300 beside it is kept, so one bad entry doesn't cost the
  // plan its other times.
  const SCREEN_PROTECT_TABLE plans = ReadScreenProtectPlans(PlansText(
      PlanItem("W1", "<forbid>0</forbid><startTimes><item>300</item><item>x</item></startTimes>"
                     "<runMode>2</runMode><runTime>120</runTime><cubeindex><item>2</item></cubeindex>") +
      PlanItem("W2", "<forbid>yes</forbid><advanceNofiyTime>-</advanceNofiyTime>") +
      PlanItem("W1", "<forbid>0</forbid>") + "<item><forbid>0</forbid></item>"));
  ASSERT_EQ(plans.size(), 2u) << "the first plan of a wall wins; a plan without a wall is dropped";
  const AUTO_SCREEN_PROTECT& w1 = plans.at("W1");
  EXPECT_FALSE(w1.forbid);
  EXPECT_EQ(w1.startTimes, (std::set<std::uint32_t>{300}));
  EXPECT_EQ(w1.runMode, 2);
  // The text has no protectMode, so the field keeps its default of 1.
  EXPECT_EQ(w1.protectMode, 1);
  EXPECT_EQ(w1.runTime, 120u);
  EXPECT_EQ(w1.cubeindex, (std::set<std::uint32_t>{2}));
  const AUTO_SCREEN_PROTECT& w2 = plans.at("W2");
  EXPECT_TRUE(w2.forbid) << "only 1 and 0 are read";
  EXPECT_TRUE(w2.startTimes.empty()) << "a plan read without start times has none";
  // A lone "-" is not a number, so the default of 600 seconds stays.
  EXPECT_EQ(w2.advanceNofiyTime, 600u);
  // Malformed text gives an empty table, which a caller can't tell from a text without plans.
  EXPECT_TRUE(ReadScreenProtectPlans("not xml").empty());
}

TEST(ScreenProtectPlans, ActionsAreRebuiltNotAppended) {
  NoHost host;
  CScreenProtectSchedules schedules(host);
  schedules.MergePlansText(PlansText(
      PlanItem("W1", "<forbid>0</forbid><startTimes><item>300</item><item>86400</item></startTimes>") +
      PlanItem("W2", "<forbid>1</forbid><startTimes><item>300</item></startTimes>")));
  schedules.RebuildScreenProtectActions();
  schedules.RebuildScreenProtectActions();
  // Times are taken in start order, not action order: 300 - 600 wraps to 86100, and 86400 - 600
  // gives 85800, which comes second although it is earlier in the day.
  EXPECT_EQ(ProtectActions(schedules), (std::vector<std::pair<std::int32_t, std::string>>{{86100, "W1"}, {85800, "W1"}}))
      << "in start-time order; a forbidden plan yields nothing";
  schedules.ScreenProtectActions().front()->Run();
  EXPECT_EQ(host.ran, std::vector<std::string>{"protect W1"});
  EXPECT_TRUE(schedules.GetOrAddPlan("W3").forbid) << "a new wall's plan is switched off";
  // A plan created for a new wall starts with two times, 00:00 and 06:00, unlike a plan read from
  // text without times. The second call finds the plan that the first one added.
  EXPECT_EQ(schedules.GetOrAddPlan("W3").startTimes, (std::set<std::uint32_t>{0, 21600}));
}

TEST(ScreenProtectPlans, ShowModeKeepsOneActionPerTime) {
  NoHost host;
  CScreenProtectSchedules schedules(host);
  schedules.ExecAutoShowMode(
      "<x version=\"7\"><data><item id=\"A\" name=\"a\"><times><item value=\"100\"/><item value=\"4294967396\"/>"
      "</times></item><item id=\"B\"><times><item value=\"100\"/><item value=\"bad\"/></times></item></data></x>");
  // The second call replaces the actions of the first, so the list below holds two entries and
  // doesn't grow.
  schedules.ExecAutoShowMode(
      "<x><data><item id=\"A\"><times><item value=\"100\"/><item value=\"4294967396\"/></times></item>"
      "<item id=\"B\"><times><item value=\"100\"/></times></item></data></x>");
  // Times are told apart by their full value and cut to 32 bits only in the action. 4294967396 -
  // 4294967296 = 100, so two actions can show the same time while B has displaced A only at the
  // plain 100.
  ASSERT_EQ(schedules.ShowModeActions().size(), 2u);
  const auto& first = static_cast<const AutoShowMode&>(*schedules.ShowModeActions()[0]);
  const auto& second = static_cast<const AutoShowMode&>(*schedules.ShowModeActions()[1]);
  EXPECT_EQ(first.time, 100);
  EXPECT_EQ(first.showModeId, "B") << "the later plan wins a time";
  EXPECT_EQ(second.time, 100) << "the low 32 bits of 2^32 + 100";
  EXPECT_EQ(second.showModeId, "A");
  // Malformed text also clears the earlier actions; it doesn't leave them standing.
  schedules.ExecAutoShowMode("not xml");
  EXPECT_TRUE(schedules.ShowModeActions().empty());
}

class ScreenProtect : public LibraryTest {
 protected:
  fs::path File() const { return ConfigFolder() / kScreenProtectFile; }
  SCREEN_PROTECT_TABLE HostPlans() {
    std::string text;
    // EXPECT is used because an ASSERT macro can't appear in a function that returns a value.
    EXPECT_EQ(funcs.GetPluginData("auto_screen_protect", text), kOk);
    return ReadScreenProtectPlans(text);
  }
};

TEST_F(ScreenProtect, ReadingPlansNeverDeletesPlansOfWallsNotYetRegistered) {
  MakeConfigFolder();
  WriteBytes(File(), "<?xml version=\"1.0\"?>" +
                         PlansText(PlanItem("W1", "<forbid>0</forbid><startTimes><item>300</item></startTimes>") +
                                   PlanItem("W2", "<forbid>0</forbid><startTimes><item>600</item></startTimes>")));
  funcs.CubeSdkUninit();
  Start();
  // Both plans are loaded but hidden, since no wall is registered after the restart.
  EXPECT_TRUE(HostPlans().empty()) << "the host sees the plans of registered walls only";
  AddWall("W1");
  EXPECT_EQ(HostPlans().count("W1"), 1u);
  EXPECT_EQ(HostPlans().count("W2"), 0u);

  // Saving after a read keeps the plan of the wall that was never registered.
  ASSERT_EQ(funcs.SetPluginData("auto_screen_protect", PlansText(PlanItem("W3", "<runTime>90</runTime>"))), kOk);
  // Reads the file itself, since the host's view would hide W2 and W3, which have no registered
  // wall.
  const SCREEN_PROTECT_TABLE saved = ReadScreenProtectPlans(ReadBytes(File()));
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved.at("W2").startTimes, (std::set<std::uint32_t>{600}));
  EXPECT_EQ(saved.at("W3").runTime, 90u);
  AddWall("W2");
  EXPECT_EQ(HostPlans().at("W2").startTimes, (std::set<std::uint32_t>{600}));
  // The wall points at the entry in the plan table, not at a copy, so that entry must keep its
  // address as long as the wall refers to it.
  EXPECT_EQ(Library().Walls().Find("W2")->protectSchedule, &Library().Schedules().Plans().at("W2"));
}

TEST_F(ScreenProtect, MergingKeepsOtherPlansAndRebuildsTheActions) {
  AddWall("W1");
  AddWall("W2");
  ASSERT_EQ(funcs.SetPluginData("auto_screen_protect",
                                PlansText(PlanItem("W1", "<forbid>0</forbid><startTimes><item>300</item></startTimes>"))),
            kOk);
  EXPECT_EQ(ProtectActions(Library().Schedules()), (std::vector<std::pair<std::int32_t, std::string>>{{86100, "W1"}}));
  // This merge rebuilds the whole action list, so W1's action must come back from its stored plan,
  // not from the text.
  ASSERT_EQ(funcs.SetPluginData("auto_screen_protect", PlansText(PlanItem("W2", "<forbid>0</forbid>"))), kOk);
  EXPECT_EQ(ProtectActions(Library().Schedules()),
            (std::vector<std::pair<std::int32_t, std::string>>{{86100, "W1"}}))
      << "W2's plan from the text has no start times";
  EXPECT_FALSE(HostPlans().at("W1").forbid) << "plans the text does not mention keep their values";

  // Every start reloads the file and rebuilds the list without duplicating it.
  funcs.CubeSdkUninit();
  Start();
  // This start has no uninit before it, so starting twice in a row must not double the actions
  // either.
  Start();
  EXPECT_EQ(ProtectActions(Library().Schedules()), (std::vector<std::pair<std::int32_t, std::string>>{{86100, "W1"}}));
}

TEST_F(ScreenProtect, NoStoredShowModeWithoutAResourceStore) { EXPECT_EQ(FetchLcdPluginData(), ""); }

TEST_F(ScreenProtect, PlansFileFormat) {
  AddWall("W1");
  ASSERT_EQ(funcs.SetPluginData("auto_screen_protect", PlansText(PlanItem("W1", ""))), kOk);
  // Pins the exact text: element order, the default values, and the spelling advanceNofiyTime,
  // which is part of the stored format.
  EXPECT_EQ(ReadBytes(File()),
            "<?xml version=\"1.0\"?><VResource version=\"1\"><AutoScreenProtects><item><wallid>W1</wallid>"
            "<forbid>1</forbid><startTimes/><runMode>1</runMode><protectMode>1</protectMode><runTime>60</runTime>"
            "<advanceNofiyTime>600</advanceNofiyTime><cubeindex/></item></AutoScreenProtects></VResource>");
}

TEST_F(ScreenProtect, AnUnwritableFileIsReported) {
  MakeConfigFolder();
  // A folder can't be opened for writing as a file or replaced by renaming a file onto it, so the
  // save fails whatever permissions the test runs with.
  fs::create_directory(File());  // a folder in the file's place
  EXPECT_EQ(funcs.SetPluginData("auto_screen_protect", PlansText(PlanItem("W1", "<forbid>0</forbid>"))),
            (RESULT_PAIR{0x1039, 0x30001}));
  // The merge comes before the save and isn't undone when the save fails, unlike the "misc"
  // settings, which follow only a written file.
  EXPECT_EQ(Library().Schedules().Plans().count("W1"), 1u) << "the merged plan applies until the next start";
}

}  // namespace
