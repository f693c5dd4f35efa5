// The engine's prescribed pauses (a matrix's switch delay among them, seconds long) end once the program is
// told to end, so that none keeps shut-down waiting. The program's latch stays set for good: each case runs
// in a child process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/stop_latch.h"
#include "wall/unbound_services.h"

namespace {

// Longer than any test may run: a pause that returns was ended by the latch.
constexpr std::int32_t kHourMs = 60 * 60 * 1000;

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
