// TCP matrices that lose commands, in the built zemb driven with the real pointer. One that reads one command of
// each connection, answers it and closes has no command logged as sent that it did not read; one that closes
// every second new connection a while after its accept gets each command that goes once more with the script's
// pause after it; and one that another client holds throughout holds a scene's window for less than a matrix
// that takes every command.
#include <gtest/gtest.h>

#include "main_road_pointer.h"
#include "server/loopback_client.h"

namespace matrix_resend_test {

using main_road_pointer::Clock;
using main_road_pointer::MainRoadPointer;
using namespace std::chrono_literals;
using ON_ACCEPT = sim::MatrixTcpSimulator::ON_ACCEPT;

long long Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

std::string Command(int n) { return std::to_string(n) + "V" + std::to_string(n) + "."; }

// The debug log's line of a command that went.
std::string SentLine(const std::string& command) {
  return "switch(ok): " + test_support::Hex(std::vector<std::uint8_t>(command.begin(), command.end()));
}

// Every cell of the wall its own window, signal n on cell n - 1 in row order: command n goes to the matrix n-th.
std::shared_ptr<MODE_RESOURCE> CellScene(const std::string& name, int cells) {
  std::vector<MainRoadInstallation::SCENE_WINDOW> windows;
  for (int n = 1; n <= cells; ++n) windows.push_back({n, MainRoadInstallation::Cells((n - 1) / 4, (n - 1) % 4, 1, 1)});
  return MainRoadInstallation::Scene(name, windows);
}

// The "Creator" model with the command pause (and repeat) given in place of its own, its switch delay when given,
// and a scene of the wall's first cells.
class PacedMatrix : public MainRoadPointer {
 protected:
  PacedMatrix(std::string pacing, int sceneCells, std::string switchDelay = {})
      : pacing_(std::move(pacing)), switchDelay_(std::move(switchDelay)), sceneCells_(sceneCells) {}
  void StoreInstallation(const std::string& file) override {
    ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, matrix.ControlString(), "Creator"));
    EditCreatorScript(file, "const uint nCmdDelay = 5;", pacing_);
    if (!switchDelay_.empty()) EditCreatorScript(file, "const uint nSwitchDelay = 10;", switchDelay_);
    ASSERT_TRUE(MainRoadInstallation::StoreScene(file, *CellScene("cells", sceneCells_)));
  }

 private:
  const std::string pacing_, switchDelay_;
  const int sceneCells_;
};

// Each command written twice, 5 ms apart: the second reaches the matrix before its answer to the first. The
// switch delay leaves the answer time to come before the action ends, whose end takes what is still open as
// arrived.
class OneCommandMatrix : public PacedMatrix {
 protected:
  OneCommandMatrix()
      : PacedMatrix("const uint nCmdDelay = 5; const int nRepeat = 2;", 16, "const uint nSwitchDelay = 300;") {}
};

TEST_F(OneCommandMatrix, NoCommandIsLoggedSentThatItDidNotRead) {
  matrix.ReadOneCommand('.', "OK\r\n", 8ms);
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  for (int n = 1; n <= 2; ++n) {
    DropOnItsOutput(n);
    ASSERT_TRUE(WaitForWindows(static_cast<std::size_t>(n))) << ZembErrors();
  }
  RecallScene("cells");
  ASSERT_TRUE(WaitForWindows(16)) << ZembErrors();
  // Every write's line: two for each command of the drops and of the scene's windows.
  constexpr std::size_t kWrites = 2 * (2 + 16);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Told("\nswitch(") >= kWrites; })) << ZembErrors();
  const std::string read = matrix.Log().Text();
  for (int n = 1; n <= 16; ++n) {
    const std::string command = Command(n);
    EXPECT_LE(Told(SentLine(command)), test_support::Occurrences(read, command))
        << command << " read " << read << "\n" << ZembErrors();
    EXPECT_GE(test_support::Occurrences(read, command), 1u) << command << " in " << read;
  }
}

// Every second new connection is closed 30 ms after its accept, unread, and a connection left idle for a while
// is closed in order: the commands of a scene of four windows at 600 ms a command go on connections of their
// own, and three of them once more.
class FlappingSlowMatrix : public PacedMatrix {
 protected:
  static constexpr auto kPause = 600ms;
  FlappingSlowMatrix() : PacedMatrix("const uint nCmdDelay = " + std::to_string(kPause.count()) + ";", 4) {}
};

TEST_F(FlappingSlowMatrix, EachCommandThatGoesOnceMoreHasTheScriptsPauseAfterIt) {
  matrix.SetOnAccept(ON_ACCEPT::kCloseEverySecond, 30ms);
  matrix.CloseWhenIdle(300ms);
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  RecallScene("cells");
  ASSERT_TRUE(WaitForWindows(4)) << ZembErrors();
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Told("\nswitch(") >= 4; })) << ZembErrors();
  const auto frames = matrix.Log().Frames();
  std::string read;
  for (const auto& frame : frames) read.append(frame.bytes.begin(), frame.bytes.end());
  EXPECT_EQ(read, Command(1) + Command(2) + Command(3) + Command(4));
  EXPECT_EQ(matrix.ClosedAtAccept(), 3u) << "the second, third and fourth went once more";
  EXPECT_EQ(Told("switch(ok)"), 4u) << ZembErrors();
  // The reads may come later than the writes on a busy machine: what they show of a pause may be less.
  constexpr auto kReadLateness = 300ms;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].time - frames[i - 1].time, kPause - kReadLateness) << "before read " << i + 1 << ": "
                                                                           << Ms(frames[i].time - frames[i - 1].time);
  }
}

// Sixteen windows at 700 ms a command: 11.2 s of pacing on a matrix that takes every command.
class HeldSlowMatrix : public PacedMatrix {
 protected:
  HeldSlowMatrix() : PacedMatrix("const uint nCmdDelay = 700;", 16) {}
  // From the recall until the window answers again, once the scene's action has begun (began says so).
  Clock::duration RecallHolds(const std::function<bool()>& began) {
    const auto start = Clock::now();
    RecallScene("cells");
    EXPECT_TRUE(zemb_process::WaitUntil(began)) << ZembErrors();
    EXPECT_FALSE(probe.Ask("grid").empty()) << "the window answers";
    return Clock::now() - start;
  }
};

TEST_F(HeldSlowMatrix, ASceneHoldsTheWindowLessThanOnAMatrixThatTakesEveryCommand) {
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  const Clock::duration taking = RecallHolds([&] { return !matrix.Log().Text().empty(); });
  ASSERT_TRUE(WaitForWindows(16)) << ZembErrors();
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return test_support::Occurrences(matrix.Log().Text(), ".") == 16; }));

  // Another control computer takes the matrix, which from now on closes every other new connection at once.
  matrix.ResetConnections();
  matrix.SetOnAccept(ON_ACCEPT::kCloseWhileOneIsOpen);
  LoopbackClient other(matrix.Port());
  ASSERT_TRUE(other.Connected() && other.SendAll("hold"));
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return matrix.Log().Text().ends_with("hold"); }));
  matrix.ClearLog();
  const Clock::duration held = RecallHolds([&] { return matrix.ClosedAtAccept() > 0; });
  EXPECT_LT(held, taking) << Ms(held) << " ms held, " << Ms(taking) << " ms on a matrix that takes every command";
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Told("switch(failed)") > 0; })) << ZembErrors();
  EXPECT_EQ(matrix.Log().Text(), "");
  EXPECT_EQ(Told("switch(ok)"), 16u) << "the first recall's" << ZembErrors();
  const std::string notice = probe.Ask("notice");
  EXPECT_NE(notice.find("the matrix closes new connections at once (another control client may be holding it)"),
            std::string::npos)
      << notice;
}

}  // namespace matrix_resend_test
