// Links whose sends show only later whether they arrived are looked at after each device pause of the thread's
// action and at its end, every one of them; a pause whose look sent something once more is kept again for it,
// unless it is one between a device's commands. What hears the action's end hears it after the last look. A
// sender's pacing of its commands is there for their links.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_action.h"

namespace {

using namespace std::chrono_literals;
using platform::DeviceAction;
using platform::DevicePause;
using platform::WatchDeviceSends;

// Notes each look (true: at the action's end), and sends something once more at the look numbered again.
class NotingWatch : public platform::DeviceSendWatch {
 public:
  explicit NotingWatch(std::size_t again = 0) : again_(again) {}
  bool Look(bool actionEnds) override {
    looks.push_back(actionEnds);
    return looks.size() == again_;
  }
  std::vector<bool> looks;

 private:
  const std::size_t again_;
};

TEST(DeviceSendWatch, IsLookedAtAfterEachPauseOfItsActionAndAtItsEnd) {
  const auto watch = std::make_shared<NotingWatch>();
  {
    const DeviceAction action;
    WatchDeviceSends(watch);
    {
      const DeviceAction joined;  // the same action: its end is not the action's
      WatchDeviceSends(watch);    // once, however often given
      EXPECT_TRUE(DevicePause(1ms));
    }
    EXPECT_TRUE(DevicePause(1ms));
  }
  EXPECT_EQ(watch->looks, (std::vector<bool>{false, false, true}));
  // The next action starts without it, and nothing outside an action looks.
  watch->looks.clear();
  {
    const DeviceAction next;
    EXPECT_TRUE(DevicePause(1ms));
  }
  WatchDeviceSends(watch);
  EXPECT_TRUE(DevicePause(1ms));
  EXPECT_TRUE(watch->looks.empty());
  // A link that went meanwhile is not looked at.
  {
    const DeviceAction action;
    auto gone = std::make_shared<NotingWatch>();
    WatchDeviceSends(gone);
    gone.reset();
    EXPECT_TRUE(DevicePause(1ms));
  }
}

TEST(DeviceSendWatch, APauseWhoseLookSentSomethingOnceMoreIsKeptAgain) {
  constexpr auto kPause = 200ms;
  const auto watch = std::make_shared<NotingWatch>(1);
  const DeviceAction action;
  WatchDeviceSends(watch);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(DevicePause(kPause));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2 * kPause);
  EXPECT_EQ(watch->looks, (std::vector<bool>{false, false}));
}

// Each watched link is looked at after the pause, also those after one that sent something once more: a link's
// loss waits for no other's.
TEST(DeviceSendWatch, EveryWatchedLinkIsLookedAtAfterAPauseWhateverTheOthersSent) {
  const auto first = std::make_shared<NotingWatch>(1);
  const auto second = std::make_shared<NotingWatch>(1);
  const auto third = std::make_shared<NotingWatch>();
  const DeviceAction action;
  WatchDeviceSends(first);
  WatchDeviceSends(second);
  WatchDeviceSends(third);
  EXPECT_TRUE(platform::DeviceCommandPause(1ms));
  for (const auto& watch : {first, second, third}) EXPECT_EQ(watch->looks, std::vector<bool>{false});
}

// Between a device's commands, a copy's own pause (kept by its link) is all the next command needs: the pause is
// not kept again, as a pause before another device's frames is.
TEST(DeviceSendWatch, ACommandPauseIsNotKeptAgainForWhatItsLookSentOnceMore) {
  const auto watch = std::make_shared<NotingWatch>(1);
  const DeviceAction action;
  WatchDeviceSends(watch);
  EXPECT_TRUE(platform::DeviceCommandPause(1ms));
  EXPECT_EQ(watch->looks, std::vector<bool>{false});
  EXPECT_TRUE(platform::DevicePause(1ms));
  EXPECT_EQ(watch->looks, (std::vector<bool>{false, false}));
}

// What hears an action's end hears it once the links were looked at for the last time (a loss found then is part of
// what the action left), also when it asks during that look; a joined scope's end is not the action's, and outside
// any action nothing hears.
TEST(DeviceActionEnd, IsHeardAfterTheLastLookAtTheLinksOnceAndOnlyForTheAction) {
  std::vector<std::string> heard;
  class LookingWatch : public platform::DeviceSendWatch {
   public:
    explicit LookingWatch(std::vector<std::string>& heard) : heard_(heard) {}
    bool Look(bool actionEnds) override {
      if (!actionEnds) return false;
      heard_.push_back("last look");
      platform::AtDeviceActionEnd([this] { heard_.push_back("asked at the last look"); });
      return false;
    }

   private:
    std::vector<std::string>& heard_;
  };
  const auto watch = std::make_shared<LookingWatch>(heard);
  {
    const DeviceAction action;
    platform::AtDeviceActionEnd([&] { heard.push_back("asked first"); });
    WatchDeviceSends(watch);
    {
      const DeviceAction joined;
    }
    EXPECT_TRUE(heard.empty());
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"last look", "asked first", "asked at the last look"}));
  heard.clear();
  {
    const DeviceAction next;
  }
  platform::AtDeviceActionEnd([&] { heard.push_back("outside"); });
  {
    const DeviceAction later;
  }
  EXPECT_TRUE(heard.empty());
}

// The pacing a sender gives the commands it writes, as the link that sends one once more finds it.
// Makes a wait of its allowance at the action's end, and notes what it was given and when, just after.
class WaitingWatch : public platform::DeviceSendWatch {
 public:
  explicit WaitingWatch(DeviceAction::Clock::duration allowance) : allowance_(allowance) {}
  bool Look(bool actionEnds) override {
    if (!actionEnds) return false;
    const platform::DeviceWait wait(allowance_);
    made = DeviceAction::Clock::now();
    end = wait.End();
    cut = wait.CutByAction();
    return false;
  }
  DeviceAction::Clock::time_point made, end;
  bool cut = false;

 private:
  const DeviceAction::Clock::duration allowance_;
};

// The links' waits at the action's end, one after another, end by one deadline, one allowance after the end began:
// links gone together hold the window once. An action with less time left cuts them to that.
TEST(DeviceActionEnd, TheLinksWaitsThereEndByOneDeadline) {
  std::vector<std::shared_ptr<WaitingWatch>> watches;
  for (int i = 0; i < 3; ++i) watches.push_back(std::make_shared<WaitingWatch>(2s));
  DeviceAction::Clock::time_point ending;
  {
    const DeviceAction action(60s);
    for (const auto& watch : watches) WatchDeviceSends(watch);
    ending = DeviceAction::Clock::now();
  }
  for (const auto& watch : watches) {
    EXPECT_EQ(watch->end, watches.front()->end);
    EXPECT_FALSE(watch->cut);
  }
  EXPECT_GE(watches.front()->end, ending + 2s);
  EXPECT_LE(watches.front()->end, watches.front()->made + 2s);

  const auto cut = std::make_shared<WaitingWatch>(2s);
  {
    const DeviceAction action(1s);
    WatchDeviceSends(cut);
  }
  EXPECT_TRUE(cut->cut);
  EXPECT_LE(cut->end, cut->made + 1s);
}

// A link whose wait at the action's end takes at least 300 ms of its allowance, charged to the action.
class SlowWatch : public platform::DeviceSendWatch {
 public:
  bool Look(bool actionEnds) override {
    if (!actionEnds) return false;
    const platform::DeviceWait wait(1s);
    std::this_thread::sleep_for(300ms);
    return false;
  }
};

// A later wait at the action's end is cut by the action only when the action's time ends before the shared
// deadline, not whenever less than a whole allowance is left: a first link's wait took 300 ms or more of an action
// of 2.2 s, so that at most 1.9 s are left, and they end no earlier than 2.2 s after the end began, however long
// that wait took on a busy machine: the shared deadline of 2 s comes first.
TEST(DeviceActionEnd, ALaterWaitThereIsCutOnlyWhenTheActionsTimeEndsBeforeTheSharedDeadline) {
  const auto first = std::make_shared<SlowWatch>();
  const auto later = std::make_shared<WaitingWatch>(2s);
  DeviceAction::Clock::time_point ending;
  {
    const DeviceAction action(2200ms);
    WatchDeviceSends(first);
    WatchDeviceSends(later);
    ending = DeviceAction::Clock::now();
  }
  EXPECT_FALSE(later->cut);
  EXPECT_GE(later->end, ending + 2s) << "the shared deadline";
  EXPECT_LE(later->end, later->made + 2s);
}

TEST(PacedCommand, IsTheInnermostScopesAndNoneOutsideAny) {
  EXPECT_EQ(platform::PacedCommand::Current().pause, 0ms);
  const auto left = std::make_shared<DeviceAction::Clock::duration>(10s);
  {
    const platform::PacedCommand outer({5ms, left});
    {
      const platform::PacedCommand inner({7ms, nullptr});
      EXPECT_EQ(platform::PacedCommand::Current().pause, 7ms);
      EXPECT_EQ(platform::PacedCommand::Current().switchPausesLeft, nullptr);
    }
    EXPECT_EQ(platform::PacedCommand::Current().pause, 5ms);
    EXPECT_EQ(platform::PacedCommand::Current().switchPausesLeft, left);
  }
  EXPECT_EQ(platform::PacedCommand::Current().pause, 0ms);
  EXPECT_EQ(platform::PacedCommand::Current().switchPausesLeft, nullptr);
}

}  // namespace
