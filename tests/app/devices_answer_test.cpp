// In the built zemb driven with the real pointer: a device that answers is served in full, however slowly its
// script paces it; a unit line that stalls costs one operator action one write allowance; and once the stop is
// asked for, nothing more reaches any device.
#include <gtest/gtest.h>

#include <fstream>

#include "main_road_pointer.h"

namespace devices_answer_test {

using main_road_pointer::Clock;
using main_road_pointer::MainRoadPointer;
using namespace std::chrono_literals;

long long Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// Every cell of the wall its own window, signal n on cell n - 1 in row order.
std::shared_ptr<MODE_RESOURCE> WholeWallScene() {
  using W = MainRoadInstallation::SCENE_WINDOW;
  std::vector<W> windows;
  for (int n = 1; n <= MainRoadInstallation::kSignals; ++n) {
    windows.push_back(W{n, MainRoadInstallation::Cells((n - 1) / 4, (n - 1) % 4, 1, 1)});
  }
  return MainRoadInstallation::Scene("whole", windows);
}

// The "Creator" model's commands end with ".".
std::size_t MatrixCommands(const sim::FrameLog& log) { return test_support::Occurrences(log.Text(), "."); }

// A matrix whose script pauses 700 ms after each command: a scene of sixteen windows is 11.2 s of its pacing,
// more than an action's bound for devices that do not answer, and every command goes out at every recall.
class SlowMatrix : public MainRoadPointer {
 protected:
  void StoreInstallation(const std::string& file) override {
    ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, matrix.ControlString(), "Creator"));
    EditCreatorScript(file, "const uint nCmdDelay = 5;", "const uint nCmdDelay = 700;");
    ASSERT_TRUE(MainRoadInstallation::StoreScene(file, *WholeWallScene()));
  }
};

TEST_F(SlowMatrix, ASceneOfSixteenWindowsSendsEveryCommandAtEveryRecall) {
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  for (int recall = 1; recall <= 2; ++recall) {
    SCOPED_TRACE("recall " + std::to_string(recall));
    matrix.ClearLog();
    const auto start = Clock::now();
    RecallScene("whole");
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return MatrixCommands(matrix.Log()) >= 16; }, 240s))
        << matrix.Log().Text() << "\n" << ZembErrors();
    EXPECT_GE(Clock::now() - start, 15 * 700ms) << "the script's pauses are kept";
    ASSERT_TRUE(WaitForWindows(16)) << ZembErrors();
    const std::string bytes = matrix.Log().Text();
    for (int n = 1; n <= 16; ++n) {
      const std::string command = std::to_string(n) + "V" + std::to_string(n) + ".";
      EXPECT_EQ(test_support::Occurrences(bytes, command), 1u) << command << " in " << bytes;
    }
  }
  EXPECT_EQ(test_support::Occurrences(ZembErrors(), "is used up"), 0u) << ZembErrors();
  ASSERT_NO_FATAL_FAILURE(ExpectStopWithinBound());
}

// The units' line held by flow control: a scene's frames wait for it once, one write allowance (3 s), and the
// rest of them fail at once; the next action tries it again, and once it flows the drop's frame reaches it.
class HeldUnitLine : public MainRoadPointer {
 protected:
  void StoreInstallation(const std::string& file) override {
    ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, matrix.ControlString(), "Creator"));
    ASSERT_TRUE(MainRoadInstallation::StoreScene(file, *WholeWallScene()));
    using W = MainRoadInstallation::SCENE_WINDOW;
    ASSERT_TRUE(MainRoadInstallation::StoreScene(
        file, *MainRoadInstallation::Scene("one", {W{1, MainRoadInstallation::Cells(0, 0, 1, 1)}})));
  }
  // From the recall until the window answers again: the scene is applied on the window's thread, and it has
  // begun once the matrix hears from it.
  Clock::duration RecallHolds(const std::string& scene) {
    matrix.ClearLog();
    const auto start = Clock::now();
    RecallScene(scene);
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return MatrixCommands(matrix.Log()) >= 1; })) << ZembErrors();
    EXPECT_FALSE(probe.Ask("grid").empty()) << "the window answers";
    return Clock::now() - start;
  }
};

TEST_F(HeldUnitLine, ASceneWaitsForTheHeldLineOnceAndTheDropAfterItSwitchesOnceItFlows) {
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  const Clock::duration flowing = RecallHolds("whole");
  ASSERT_TRUE(WaitForWindows(16)) << ZembErrors();
  RecallHolds("one");
  ASSERT_TRUE(WaitForWindows(1)) << ZembErrors();

  units.RefuseFrames();
  units.ClearLog();
  const Clock::duration held = RecallHolds("whole");
  // Sixteen frames waited for one by one would hold it 48 s; one allowance is 3 s.
  EXPECT_LT(held, flowing + 3s + 4s) << Ms(held) << " ms held, " << Ms(flowing) << " ms flowing";
  EXPECT_EQ(test_support::Occurrences(ZembErrors(), "COM47 failed ("), 1u) << ZembErrors();
  Picture("unit_line_held");

  units.TakeFrames();
  matrix.ClearLog();
  ClickOn("tab leftTabs 信号源");
  DragSignalTo("cam16", Cell(3, 3).Centre());
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return matrix.Log().Text().find("16V16.") != std::string::npos; }))
      << matrix.Log().Text();
  ASSERT_TRUE(units.Log().WaitForFrames(1, 120s));
  EXPECT_EQ(main_road_pointer::Hex(units.Log().Frames().back().bytes), "D6 44 44 20 03 D6");
  ASSERT_NO_FATAL_FAILURE(ExpectStopWithinBound());
}

// Whether the process has a TCP connection to the port on 127.0.0.1 still being made (SYN sent).
bool ConnectingTo(pid_t pid, std::uint16_t port) {
  std::ifstream table("/proc/" + std::to_string(pid) + "/net/tcp");
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (remote == wanted && state == "02") return true;
  }
  return false;
}

// A matrix that takes no connection: SIGTERM while a scene waits for it ends the program, and the scene's unit
// frames, which would place windows whose matrix was never switched, are not sent.
class StopDuringConnect : public MainRoadPointer {
 protected:
  void StoreInstallation(const std::string& file) override {
    ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, matrix.ControlString(), "Creator"));
    using W = MainRoadInstallation::SCENE_WINDOW;
    ASSERT_TRUE(MainRoadInstallation::StoreScene(
        file, *MainRoadInstallation::Scene("row", {W{1, MainRoadInstallation::Cells(0, 0, 1, 1)},
                                                   W{2, MainRoadInstallation::Cells(0, 1, 1, 1)},
                                                   W{3, MainRoadInstallation::Cells(0, 2, 1, 1)},
                                                   W{4, MainRoadInstallation::Cells(0, 3, 1, 1)}})));
  }
};

TEST_F(StopDuringConnect, SigtermDuringASceneConnectWaitSendsNoUnitFrameAfterIt) {
  matrix.SetMode(sim::MatrixTcpSimulator::MODE::kNeverAccept);
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  RecallScene("row");
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return ConnectingTo(pid_, matrix.Port()); })) << ZembErrors();
  const pid_t zemb = pid_;
  ASSERT_NO_FATAL_FAILURE(ExpectStopWithinBound());
  EXPECT_FALSE(ConnectingTo(zemb, matrix.Port()));
  EXPECT_TRUE(units.Log().Frames().empty()) << main_road_pointer::Hex(units.Log().Frames().front().bytes);
}

}  // namespace devices_answer_test
