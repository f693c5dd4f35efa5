// The engine's prescribed pauses (a matrix's switch delay among them, seconds long) are kept in full within an
// operator action, charging it nothing (they are the devices' pacing, not a wait for a device that does not
// answer), and end once the program or the action is told to end, so that none keeps shut-down waiting. The
// program's latch stays set for good: a case that sets it runs in a child process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/device_action.h"
#include "platform/stop_latch.h"
#include "wall/unbound_services.h"

namespace {

// Longer than any test may run: a pause that returns was ended by the latch.
constexpr std::int32_t kHourMs = 60 * 60 * 1000;

TEST(SteadyWallClock, APauseInAnActionIsKeptInFullAndChargesNothing) {
  const platform::DeviceAction drop(std::chrono::milliseconds(50));
  const auto start = std::chrono::steady_clock::now();
  SteadyWallClock().Sleep(300);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(drop.Left(), drop.Time());
}

TEST(SteadyWallClock, APauseInAnActionEndsAtTheActionsStop) {
  platform::StopLatch stop;
  const platform::DeviceAction planStep(platform::kDeviceActionTime, &stop);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.Set();
  });
  SteadyWallClock().Sleep(kHourMs);
  stopper.join();
}

TEST(SteadyWallClockDeathTest, APauseEndsWhenTheProgramIsToldToEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::thread stopper([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          platform::ProgramStop().Set();
        });
        SteadyWallClock().Sleep(kHourMs);
        stopper.join();
        SteadyWallClock().Sleep(kHourMs);  // and every pause after it
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
