// A TCP matrix that answers each command ("OK") and closes a connection left idle for 3 s, as matrices and
// firewalls do, in the built zemb driven with the real pointer: each of five drops made between its closes
// switches it, on a connection of its own, and the debug log says each switch went and none failed. So does
// each of three drops once the matrix resets the connection after each answer: nothing is lost, nothing comes
// twice.
#include <gtest/gtest.h>

#include "main_road_pointer.h"

namespace {

using main_road_pointer::MainRoadPointer;
using namespace std::chrono_literals;

constexpr auto kIdleClose = 3s;

class AnsweringMatrix : public MainRoadPointer {
 protected:
  void SetUp() override {
    MainRoadPointer::SetUp();
    matrix.SetAnswer("OK\r\n");
    matrix.CloseWhenIdle(kIdleClose);
  }
};

TEST_F(AnsweringMatrix, EveryDropSwitchesItWhetherItClosesIdleConnectionsOrResetsAfterEachAnswer) {
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  std::string expected;
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE("drop " + std::to_string(n));
    expected += DropOnItsOutput(n);
    ASSERT_TRUE(WaitForWindows(static_cast<std::size_t>(n))) << ZembErrors();
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return matrix.Log().Text() == expected; })) << matrix.Log().Text();
    // The next drop comes once the matrix has closed this one's connection.
    ASSERT_TRUE(matrix.WaitForIdleClosed(static_cast<std::size_t>(n), 120s));
  }
  EXPECT_EQ(matrix.Connections(), 5u);
  EXPECT_EQ(Told("switch(ok)"), 5u) << ZembErrors();

  matrix.CloseWhenIdle(0ms);
  matrix.SetAnswer("OK\r\n", true);
  for (int n = 6; n <= 8; ++n) {
    SCOPED_TRACE("answered and reset, drop " + std::to_string(n));
    expected += DropOnItsOutput(n);
    ASSERT_TRUE(WaitForWindows(static_cast<std::size_t>(n))) << ZembErrors();
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return matrix.Log().Text() == expected; })) << matrix.Log().Text();
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return Told("switch(ok)") == static_cast<std::size_t>(n); }))
        << ZembErrors();
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return matrix.ResetAfterAnswer() == static_cast<std::size_t>(n - 5); }));
  }
  EXPECT_EQ(matrix.Log().Text(), expected);
  EXPECT_EQ(matrix.Connections(), 8u);
  EXPECT_EQ(Told("switch(failed)"), 0u) << ZembErrors();
  EXPECT_EQ(probe.Ask("notice"), "-");
}

}  // namespace
