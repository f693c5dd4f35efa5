// A TCP matrix that another control client holds, or that resets its connection and refuses new ones, in the built
// zemb with a scene of sixteen windows recalled from the scene tree, its script pausing 700 ms after each command:
// the status line keeps, once the scene is over, how many of its commands were not sent, out of sixteen, and the
// newest reason, and standard error gets that line once; the next drop that reaches the matrix says, there and on
// standard error, what the windows may show and what to do. Taken in the middle of a scene, once it read and
// answered six commands on a connection that it then reset, the matrix has all sixteen counted: its answers vouch
// for none of them.
#include <gtest/gtest.h>

#include "main_road_pointer.h"

namespace {

using main_road_pointer::MainRoadPointer;
using namespace std::chrono_literals;
using ON_ACCEPT = sim::MatrixTcpSimulator::ON_ACCEPT;

constexpr int kWindows = MainRoadInstallation::kSignals;
constexpr char kHeldWhy[] = "16 条命令中 16 条未发送：矩阵未应答就重置了连接，可能有其他控制端占用该矩阵";
constexpr char kWhatToDo[] = "已恢复正常；故障期间打开的窗口可能仍显示原输入，请重新执行场景或重新拖放信号";

// Signal n on cell n - 1 in row order: the matrix gets "<n>V<n>." for window n.
std::shared_ptr<MODE_RESOURCE> EveryCellItsSignal() {
  using W = MainRoadInstallation::SCENE_WINDOW;
  std::vector<W> windows;
  for (int n = 1; n <= kWindows; ++n) {
    windows.push_back(W{n, MainRoadInstallation::Cells((n - 1) / 4, (n - 1) % 4, 1, 1)});
  }
  return MainRoadInstallation::Scene("whole", windows);
}

// The scene's commands the matrix read.
int CommandsRead(const std::string& bytes) {
  int read = 0;
  for (int n = 1; n <= kWindows; ++n) {
    read += bytes.find(std::to_string(n) + "V" + std::to_string(n) + ".") != std::string::npos ? 1 : 0;
  }
  return read;
}

class MatrixTakenByAnotherClient : public MainRoadPointer {
 protected:
  void StoreInstallation(const std::string& file) override {
    ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, matrix.ControlString(), "Creator"));
    EditCreatorScript(file, "const uint nCmdDelay = 5;", "const uint nCmdDelay = 700;");
    ASSERT_TRUE(MainRoadInstallation::StoreScene(file, *EveryCellItsSignal()));
  }
  bool NoticeHas(const std::string& text) {
    return zemb_process::WaitUntil([&] { return probe.Ask("notice").find(text) != std::string::npos; });
  }
};

TEST_F(MatrixTakenByAnotherClient, TheStatusLineKeepsTheScenesLostCommandsOutOfSixteen) {
  WriteDebugConsoleOption();
  // Each command answered: the answers vouch for none of them.
  matrix.SetAnswer("OK\r\n");
  matrix.SetOnAccept(ON_ACCEPT::kCloseEvery);
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());

  // Held throughout: every window opens, and not one of the commands went.
  RecallScene("whole");
  ASSERT_TRUE(WaitForWindows(kWindows)) << ZembErrors();
  EXPECT_TRUE(NoticeHas("main (" + matrix.ControlString() + "): 发送失败 (" + kHeldWhy + ")"))
      << probe.Ask("notice");
  // The window answers the probe only once the scene is over: the line stands after it.
  Settle();
  EXPECT_NE(probe.Ask("notice").find(kHeldWhy), std::string::npos) << probe.Ask("notice");
  EXPECT_EQ(matrix.Log().Text(), "");
  Picture("matrix_lost_commands_of_a_scene");

  // Free again. A drop that reaches the matrix: the line, and standard error, say it works again and what to do.
  matrix.SetOnAccept(ON_ACCEPT::kServe);
  ClickOn("tab leftTabs 信号源");
  DragSignalTo("cam2", Cell(0, 0).Centre());
  ASSERT_TRUE(NoticeHas(kWhatToDo)) << probe.Ask("notice");
  EXPECT_EQ(probe.Ask("notice").find("发送失败"), std::string::npos) << probe.Ask("notice");
  EXPECT_EQ(Told(kWhatToDo), 1u) << ZembErrors();

  // Recalled again, and taken by another client once the matrix read six of the commands, whatever the machine's
  // pace made of the moment: their connection was reset, and every command of the scene counts as not sent.
  RecallScene("whole");
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return CommandsRead(matrix.Log().Text()) >= 6; }, 240s))
      << matrix.Log().Text();
  matrix.SetOnAccept(ON_ACCEPT::kCloseEvery);
  matrix.ResetConnections();
  ASSERT_TRUE(NoticeHas("main (" + matrix.ControlString() + "): 发送失败 (16 条命令中 16 条未发送："))
      << probe.Ask("notice");
  Settle();
  EXPECT_NE(probe.Ask("notice").find("16 条命令中 16 条未发送："), std::string::npos) << probe.Ask("notice");
  EXPECT_EQ(Told("switch(ok)"), 1u) << "the drop's; none of the scene's\n" << ZembErrors();
}

// The matrix keeps its connection, reads six or more of the scene's commands, then resets the connection and
// refuses new ones: the connect refused is the newest reason of the count, which goes on after it; the status line
// and standard error get the scene's line once, not each step of the count; and the drop that reaches the matrix
// once it takes connections again says what to do, as after any other loss.
TEST_F(MatrixTakenByAnotherClient, AMatrixThatResetsAndRefusesInTheMiddleIsCountedWithTheNewestReasonOnce) {
  WriteDebugConsoleOption();
  matrix.SetAnswer("OK\r\n");
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  RecallScene("whole");
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return CommandsRead(matrix.Log().Text()) >= 6; }, 240s))
      << matrix.Log().Text();
  matrix.SetMode(sim::MatrixTcpSimulator::MODE::kRefuse);
  matrix.ResetConnections();
  // The reset says nothing of what the matrix had read on the connection: every command of the scene counts.
  const std::string matrixLine = "矩阵 main (" + matrix.ControlString() + "): ";
  const std::string line = matrixLine + "发送失败 (16 条命令中 16 条未发送：无法连接（连接被拒绝）)";
  ASSERT_TRUE(NoticeHas(line)) << probe.Ask("notice");
  Settle();
  EXPECT_EQ(probe.Ask("notice"), line);
  EXPECT_EQ(Told("zemb: " + matrixLine), 1u) << ZembErrors();
  EXPECT_EQ(Told("zemb: " + line + "\n"), 1u) << ZembErrors();
  Picture("matrix_refuses_in_a_scene");

  matrix.SetMode(sim::MatrixTcpSimulator::MODE::kAccept);
  ClickOn("tab leftTabs 信号源");
  DragSignalTo("cam2", Cell(0, 0).Centre());
  ASSERT_TRUE(NoticeHas(matrixLine + kWhatToDo)) << probe.Ask("notice");
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Told("zemb: " + matrixLine + kWhatToDo + "\n") == 1; }))
      << ZembErrors();
  EXPECT_EQ(Told("zemb: " + matrixLine), 2u) << ZembErrors();
}

}  // namespace
