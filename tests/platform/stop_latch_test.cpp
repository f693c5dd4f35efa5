// The latch that ends pauses when the program is told to end: a pause that nothing ends runs its course, a
// latch set before or during a pause ends it at once, also when a signal handler sets it or when it follows
// another that is set.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>

#include "platform/stop_latch.h"

namespace {

using namespace std::chrono_literals;

// Longer than any test may run: a pause that ends early was ended by the latch.
constexpr auto kForever = std::chrono::hours(24);
// How long the test waits for what the latch must end at once (a generous bound for a busy machine).
constexpr auto kPatience = 120s;

TEST(StopLatch, APauseRunsItsCourseUntilTheLatchIsSetAndNoneWaitsAfterwards) {
  platform::StopLatch latch;
  EXPECT_FALSE(latch.IsSet());
  EXPECT_TRUE(latch.Pause(1ms));
  EXPECT_TRUE(latch.Pause(0ms));

  auto pausing = std::async(std::launch::async, [&] { return latch.Pause(kForever); });
  EXPECT_EQ(pausing.wait_for(50ms), std::future_status::timeout) << "the pause ended by itself";
  latch.Set();
  ASSERT_EQ(pausing.wait_for(kPatience), std::future_status::ready);
  EXPECT_FALSE(pausing.get());

  EXPECT_TRUE(latch.IsSet());
  EXPECT_FALSE(latch.Pause(kForever));
  EXPECT_FALSE(latch.Pause(0ms));
}

platform::StopLatch* latchOfSignal = nullptr;
void SetLatch(int) { latchOfSignal->Set(); }

TEST(StopLatch, ASignalHandlerEndsThePausesOfOtherThreads) {
  platform::StopLatch latch;
  latchOfSignal = &latch;
  struct sigaction action {}, previous{};
  action.sa_handler = SetLatch;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR2, &action, &previous), 0);
  auto first = std::async(std::launch::async, [&] { return latch.Pause(kForever); });
  auto second = std::async(std::launch::async, [&] { return latch.Pause(kForever); });
  ::raise(SIGUSR2);
  const bool ended = first.wait_for(kPatience) == std::future_status::ready &&
                     second.wait_for(kPatience) == std::future_status::ready;
  ::sigaction(SIGUSR2, &previous, nullptr);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(first.get());
  EXPECT_FALSE(second.get());
}

// A latch that follows another (a plan's, the program's) is set by either: each ends its pauses, and setting
// the follower leaves the other as it was.
TEST(StopLatch, AFollowerIsSetByItselfOrByTheLatchItFollowsAndEitherEndsItsPauses) {
  for (const bool outerSet : {true, false}) {
    SCOPED_TRACE(outerSet ? "the latch followed is set" : "the follower is set");
    platform::StopLatch outer;
    platform::StopLatch follower(&outer);
    EXPECT_FALSE(follower.IsSet());
    EXPECT_TRUE(follower.Pause(1ms));
    // Longer than the patience, yet not for ever: a latch that does not follow lets the test end, failed.
    auto pausing = std::async(std::launch::async, [&] { return follower.Pause(2 * kPatience); });
    EXPECT_EQ(pausing.wait_for(50ms), std::future_status::timeout) << "the pause ended by itself";
    (outerSet ? outer : follower).Set();
    ASSERT_EQ(pausing.wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(pausing.get());
    EXPECT_TRUE(follower.IsSet());
    EXPECT_EQ(outer.IsSet(), outerSet);
    EXPECT_FALSE(follower.Pause(kForever));
  }
}

}  // namespace
