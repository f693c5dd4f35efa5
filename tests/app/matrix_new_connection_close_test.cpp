// A TCP matrix that closes new connections at once, in the built zemb driven with the real pointer. While
// another control client holds it (it serves one at a time), no drop's command is logged as sent, and the
// status line names the matrix and why; once that client lets go and the matrix closes only every second new
// connection, every one of eight drops made 4 s apart switches it, each command once.
#include <gtest/gtest.h>

#include <thread>

#include "main_road_pointer.h"
#include "server/loopback_client.h"

namespace {

using main_road_pointer::MainRoadPointer;
using namespace std::chrono_literals;
using ON_ACCEPT = sim::MatrixTcpSimulator::ON_ACCEPT;

using MatrixClosingNewConnections = MainRoadPointer;

TEST_F(MatrixClosingNewConnections, NoCommandIsLoggedSentWhileItIsHeldAndEveryDropSwitchesItOnceItTakesOneInTwo) {
  WriteDebugConsoleOption();
  matrix.SetOnAccept(ON_ACCEPT::kCloseWhileOneIsOpen);
  // Another control computer's connection to the matrix.
  LoopbackClient other(matrix.Port());
  ASSERT_TRUE(other.Connected() && other.SendAll("hold"));
  ASSERT_TRUE(matrix.Log().WaitForBytes(4, 60s));
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());

  constexpr int kHeldDrops = 3;
  for (int n = 1; n <= kHeldDrops; ++n) {
    SCOPED_TRACE("held, drop " + std::to_string(n));
    DropOnItsOutput(n);
    // The window opens; the matrix's command is told lost, once it went once more and was lost again.
    ASSERT_TRUE(WaitForWindows(static_cast<std::size_t>(n))) << ZembErrors();
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return Told("switch(failed): ") == static_cast<std::size_t>(n); }))
        << ZembErrors();
    EXPECT_TRUE(matrix.WaitForClosedAtAccept(static_cast<std::size_t>(2 * n), 60s));
  }
  EXPECT_EQ(matrix.ClosedAtAccept(), static_cast<std::size_t>(2 * kHeldDrops));
  EXPECT_EQ(Told("switch(ok)"), 0u) << ZembErrors();
  EXPECT_EQ(matrix.Log().Text(), "hold");
  const std::string notice = probe.Ask("notice");
  EXPECT_NE(notice.find("main (" + matrix.ControlString() + ")"), std::string::npos) << notice;
  EXPECT_NE(notice.find("矩阵未应答就重置了连接，可能有其他控制端占用该矩阵"),
            std::string::npos)
      << notice;
  Picture("matrix_held_by_another_client");

  // The other client lets go; the matrix now closes every second new connection, and one left idle for 3 s.
  other.Close();
  matrix.SetOnAccept(ON_ACCEPT::kCloseEverySecond);
  matrix.CloseWhenIdle(3s);
  std::string expected = "hold";
  constexpr int kDrops = 8;
  for (int i = 1; i <= kDrops; ++i) {
    const int n = kHeldDrops + i;
    SCOPED_TRACE("every second connection closed, drop " + std::to_string(n));
    const auto dropped = std::chrono::steady_clock::now();
    expected += DropOnItsOutput(n);
    ASSERT_TRUE(WaitForWindows(static_cast<std::size_t>(n))) << ZembErrors();
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return matrix.Log().Text() == expected; })) << matrix.Log().Text();
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return Told("switch(ok)") == static_cast<std::size_t>(i); }))
        << ZembErrors();
    // The next drop needs a new connection: this one's is closed for being idle.
    ASSERT_TRUE(matrix.WaitForIdleClosed(static_cast<std::size_t>(i), 120s));
    std::this_thread::sleep_until(dropped + 4s);
  }
  // The first drop's connection was served; each later one's first connection was closed at once.
  EXPECT_EQ(matrix.ClosedAtAccept(), static_cast<std::size_t>(2 * kHeldDrops + kDrops - 1));
  EXPECT_EQ(matrix.Log().Text(), expected);
  EXPECT_EQ(Told("switch(failed)"), static_cast<std::size_t>(kHeldDrops)) << ZembErrors();
  // The fault is gone, and what the held drops left undone is still said.
  EXPECT_TRUE(zemb_process::WaitUntil([&] {
    return probe.Ask("notice").ends_with("已恢复正常；故障期间打开的窗口可能仍显示原输入，请重新执行场景或重新拖放信号");
  })) << probe.Ask("notice");
}

}  // namespace
