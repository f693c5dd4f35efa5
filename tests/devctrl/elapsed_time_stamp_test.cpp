/*
 * Checks the text an elapsed timer writes, with a settable counter as its clock so that each
 * duration is exact.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "devctrl/elapsed_time_stamp.h"

namespace {

std::uint64_t fakeNow = 0;
std::uint64_t FakeClock() { return fakeNow; }

TEST(ElapsedTimeStamp, WritesSecondsWithSixSignificantDigits) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "step elapsed time=0s.  "},
      {1234, "step elapsed time=1.234s.  "},
      {1234567, "step elapsed time=1234.57s.  "},
      {5, "step elapsed time=0.005s.  "},
      {100000000, "step elapsed time=100000s.  "},
  };
  for (const auto& [step, text] : cases) {
    SCOPED_TRACE(text);
    std::ostringstream stream;
    // Differs from the six digits expected, so the writer must set its own precision and put this
    // one back.
    stream.precision(2);
    fakeNow = 1000;
    ELAPSED_TIME_STAMP stamp;
    StartElapsedTimer(stream, "step", stamp, &FakeClock);
    // From 1000 to 2234 is 1234 ms, written as 1.234s.
    fakeNow += step;
    WriteElapsedTime(stamp);
    EXPECT_EQ(stream.str(), text);
    EXPECT_EQ(stream.precision(), 2);
  }
  // A stamp never started writes nothing.
  WriteElapsedTime(ELAPSED_TIME_STAMP{});
}

}  // namespace
