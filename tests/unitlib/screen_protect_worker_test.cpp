// The screen-protection worker, started directly on a wall record with plan seconds shortened: the protect
// modes, stopping during the advance wait and during a run, walls without LCD units, and the show mode.
#include "unitlib/screen_protect_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Records notices and option calls in one log, as "notice <text>" and "<unit>: k=v k=v ...".
class RecordingProtectHost final : public IScreenProtectHost {
 public:
  // An empty unit name addresses the whole wall and gives a line that starts with ": ". Options
  // are logged in the order given, so the tests also fix that order.
  void ApplyUnitOptions(CUBE_WALL&, const std::string& unit, const CUBE_TEXT_PAIR_LIST& options) override {
    std::string line = unit + ":";
    for (const auto& [key, value] : options) line += " " + key + "=" + value;
    Add(line);
  }
  void NotifyHost(const std::string& notice) override { Add("notice " + notice); }
  // Of the wall built below, this makes a, c and d LCD units and leaves b out.
  bool IsLcdModel(std::string_view model) const override { return model == "QEB-55" || model == "T-707"; }

  // The log once it holds count lines, or what it holds at the deadline (generous, for a busy machine).
  std::vector<std::string> WaitForLines(std::size_t count, std::chrono::milliseconds deadline = 60s) {
    std::unique_lock lock(lock_);
    // The predicate is checked under the lock before waiting, so lines logged earlier count and no
    // wake-up is missed.
    changed_.wait_for(lock, deadline, [&] { return log_.size() >= count; });
    return log_;
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(lock_);
    return log_;
  }

 private:
  void Add(std::string line) {
    {
      // The lock is released before the notification, so a woken reader can take it at once.
      std::lock_guard lock(lock_);
      log_.push_back(std::move(line));
    }
    changed_.notify_all();
  }
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> log_;
};

// The interval is the run time in whole minutes: the fixture's 60 seconds give 1. The closing
// options below carry 0 instead.
const std::string kOpenOsd =
    "LCD_ANTIAGING=LCD_ANTIAGING_OPEN LCD_ANTIAGING_WORKMODE=LCD_ANTIAGING_WORKMODE_OSD LCD_ANTIAGING_INTERVAL=1";
const std::string kCloseOsd =
    "LCD_ANTIAGING=LCD_ANTIAGING_CLOSE LCD_ANTIAGING_WORKMODE=LCD_ANTIAGING_WORKMODE_OSD LCD_ANTIAGING_INTERVAL=0";

class ScreenProtectWorker : public ::testing::Test {
 protected:
  ScreenProtectWorker() {
    wall_.name = "W";
    wall_.entries = {{"a", 0, 0, "QEB-55", "", {}},
                     {"b", 0, 1, "ZUK3-70", "", {}},
                     {"c", 0, 2, "T-707", "", {}},
                     {"d", 0, 3, "QEB-55", "", {}}};
    plan_.wallid = "W";
    plan_.forbid = false;
    // Without an advance wait, the run begins straight after the notice; tests that need the wait
    // set it themselves.
    plan_.advanceNofiyTime = 0;
    plan_.runTime = 60;
    // The wall only points at the plan, so a change to plan_ before a start is seen by the next
    // worker.
    wall_.protectSchedule = &plan_;
  }
  // The worker must be stopped here, before the members it works on are destroyed.
  ~ScreenProtectWorker() override { StopScreenProtectWorker(wall_); }
  // Starts with one plan second lasting `second`; waits until the worker ended.
  std::vector<std::string> RunToEnd(std::chrono::milliseconds second = 1ms) {
    StartScreenProtectWorker(host_, wall_, second);
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         !wall_.protectWorker->Finished() && std::chrono::steady_clock::now() < deadline;) {
      // Asks for one line more than there is, which serves as a sleep of at most 10 ms that ends
      // early on new output. The outer deadline keeps a stuck worker from hanging the test.
      host_->WaitForLines(host_->Lines().size() + 1, 10ms);
    }
    EXPECT_TRUE(wall_.protectWorker->Finished());
    return host_->Lines();
  }

  std::shared_ptr<RecordingProtectHost> host_ = std::make_shared<RecordingProtectHost>();
  AUTO_SCREEN_PROTECT plan_;
  CUBE_WALL wall_;
};

TEST_F(ScreenProtectWorker, AllUnitsAtOnceOpenOnceAndEndWithoutAClose) {
  // The plan's default protect mode sends one call for the whole wall, and a run that reaches its
  // end by itself sends no closing options.
  EXPECT_EQ(RunToEnd(), (std::vector<std::string>{"notice AutoScreenProtect_AdvanceNotify",
                                                  ":" + std::string(" ") + kOpenOsd, "notice AutoScreenProtect_End"}));
}

TEST_F(ScreenProtectWorker, OneUnitAfterAnotherCountsOnlyLcdUnits) {
  plan_.protectMode = 2;
  // Counted from one among the LCD units a, c and d, index 2 is c.
  plan_.cubeindex = {2};
  // Run mode 0 selects the SIGNAL work mode, and 1 selects OSD.
  plan_.runMode = 0;
  // 150 seconds are 2 whole minutes with 30 seconds dropped, hence the interval of 2.
  plan_.runTime = 150;
  EXPECT_EQ(RunToEnd(), (std::vector<std::string>{
                            "notice AutoScreenProtect_AdvanceNotify",
                            "c: LCD_ANTIAGING=LCD_ANTIAGING_OPEN LCD_ANTIAGING_WORKMODE=LCD_ANTIAGING_WORKMODE_SIGNAL "
                            "LCD_ANTIAGING_INTERVAL=2",
                            "notice AutoScreenProtect_End"}));

  // A new host starts with an empty log. The finished worker of the first run is still on the
  // wall, so the next start also has to replace it.
  host_ = std::make_shared<RecordingProtectHost>();
  // An empty index set means every LCD unit in turn; b is passed over.
  plan_.cubeindex.clear();
  plan_.runTime = 60;
  plan_.runMode = 1;
  EXPECT_EQ(RunToEnd(), (std::vector<std::string>{"notice AutoScreenProtect_AdvanceNotify", "a: " + kOpenOsd,
                                                  "c: " + kOpenOsd, "d: " + kOpenOsd, "notice AutoScreenProtect_End"}));
}

TEST_F(ScreenProtectWorker, AStopDuringTheAdvanceWaitSendsOnlyTheEnd) {
  plan_.advanceNofiyTime = 600;
  StartScreenProtectWorker(host_, wall_, 1s);
  // Waiting for the notice makes sure the worker has reached the advance wait before the stop
  // arrives.
  ASSERT_EQ(host_->WaitForLines(1).size(), 1u);
  const auto before = std::chrono::steady_clock::now();
  StopScreenProtectWorker(wall_);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 60s);  // the advance wait would take ten minutes
  EXPECT_FALSE(wall_.protectWorker);
  EXPECT_EQ(host_->Lines(),
            (std::vector<std::string>{"notice AutoScreenProtect_AdvanceNotify", "notice AutoScreenProtect_End"}));
}

TEST_F(ScreenProtectWorker, AStopDuringARunClosesEveryUnitThenEnds) {
  plan_.protectMode = 2;
  plan_.runTime = 600;
  StartScreenProtectWorker(host_, wall_, 1s);
  // The second line is the opening of unit a, so the stop falls into the first unit's run.
  ASSERT_EQ(host_->WaitForLines(2).size(), 2u);
  StopScreenProtectWorker(wall_);
  // Swaps the final 1 of the interval for 10, since 600 seconds are ten minutes.
  const std::string open = kOpenOsd.substr(0, kOpenOsd.size() - 1) + "10";
  // The closing call names no unit and so goes to the whole wall, although only a had been opened.
  EXPECT_EQ(host_->Lines(), (std::vector<std::string>{"notice AutoScreenProtect_AdvanceNotify", "a: " + open,
                                                      ": " + kCloseOsd, "notice AutoScreenProtect_End"}));
}

TEST_F(ScreenProtectWorker, AWallWithoutLcdUnitsSendsNothing) {
  wall_.entries = {{"b", 0, 1, "ZUK3-70", "", {}}};
  EXPECT_TRUE(RunToEnd().empty());
  // Loading a show mode makes the same check and sends nothing to a wall without LCD units.
  ApplyShowModeToWall(*host_, wall_, "mode-1");
  EXPECT_TRUE(host_->Lines().empty());
}

TEST_F(ScreenProtectWorker, AStartWhileRunningKeepsTheWorkerAndAFinishedOneIsReplaced) {
  plan_.advanceNofiyTime = 600;
  StartScreenProtectWorker(host_, wall_, 1s);
  const CScreenProtectWorker* first = wall_.protectWorker.get();
  plan_.advanceNofiyTime = 0;
  // The running worker keeps its own wait; neither the changed plan nor the shorter second
  // replaces it.
  StartScreenProtectWorker(host_, wall_, 1ms);
  EXPECT_EQ(wall_.protectWorker.get(), first);
  StopScreenProtectWorker(wall_);
  host_ = std::make_shared<RecordingProtectHost>();
  // The three lines are the notice, one opening for the whole wall and the end, which shows that
  // the advance time of 0 is now in use.
  EXPECT_EQ(RunToEnd().size(), 3u) << "a new worker with the plan as it is now";
}

TEST_F(ScreenProtectWorker, ShowModeLoadsItsGroupOnEveryUnitOfAnLcdWall) {
  // Works without a worker or a plan: one call with an empty unit name covers the whole wall.
  ApplyShowModeToWall(*host_, wall_, "mode-1");
  EXPECT_EQ(host_->Lines(), (std::vector<std::string>{": LCD_PARAM_GROUP_LOAD=mode-1"}));
}

}  // namespace
