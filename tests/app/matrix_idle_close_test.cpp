// A TCP matrix that answers each command ("OK") and closes a connection left idle for 3 s, as matrices and
// firewalls do, in the built zemb driven with the real pointer: each of five drops made between its closes
// switches it, on a connection of its own, and the debug log says each switch went and none failed. Once the
// matrix resets the connection after each answer, its answers vouch for nothing: each of three drops' commands goes
// once more, is read twice and is told as not sent.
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

TEST_F(AnsweringMatrix, EveryDropSwitchesItWhileItClosesIdleConnectionsAndNoneIsLoggedSentWhileItResetsThem) {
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
    const std::string command = DropOnItsOutput(n);
    expected += command + command;
    ASSERT_TRUE(WaitForWindows(static_cast<std::size_t>(n))) << ZembErrors();
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return matrix.Log().Text() == expected; })) << matrix.Log().Text();
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return Told("switch(failed)") == static_cast<std::size_t>(n - 5); }))
        << ZembErrors();
    EXPECT_EQ(matrix.ResetAfterAnswer(), static_cast<std::size_t>(2 * (n - 5)));
  }
  EXPECT_EQ(matrix.Log().Text(), expected);
  EXPECT_EQ(matrix.Connections(), 11u);
  EXPECT_EQ(Told("switch(ok)"), 5u) << ZembErrors();
  EXPECT_TRUE(zemb_process::WaitUntil([&] {
    return probe.Ask("notice").find("(1 条命令中 1 条未发送：矩阵立即关闭新连接（可能有其他控制端占用该矩阵）)") !=
           std::string::npos;
  })) << probe.Ask("notice");
}

}  // namespace
