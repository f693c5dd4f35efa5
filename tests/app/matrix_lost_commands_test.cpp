// A TCP matrix that another control client holds, in the built zemb with a scene of sixteen windows recalled from
// the scene tree, its script pausing 700 ms after each command: the status line keeps, once the scene is over,
// how many of its commands were not sent, out of sixteen, and why; the next drop that reaches the matrix takes
// the line away and says on standard error what the windows may show and what to do.
#include <gtest/gtest.h>

#include <set>

#include "main_road_pointer.h"
#include "server/loopback_client.h"

namespace {

using main_road_pointer::MainRoadPointer;
using namespace std::chrono_literals;
using ON_ACCEPT = sim::MatrixTcpSimulator::ON_ACCEPT;

constexpr int kWindows = MainRoadInstallation::kSignals;
constexpr char kHeldWhy[] = "commands not sent: the matrix closes new connections at once (another control client "
                            "may be holding it)";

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

class HeldSlowMatrix : public MainRoadPointer {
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

TEST_F(HeldSlowMatrix, TheStatusLineKeepsTheScenesLostCommandsOutOfSixteen) {
  WriteDebugConsoleOption();
  matrix.SetOnAccept(ON_ACCEPT::kCloseWhileOneIsOpen);
  auto other = std::make_unique<LoopbackClient>(matrix.Port());
  ASSERT_TRUE(other->Connected() && other->SendAll("hold"));
  ASSERT_TRUE(matrix.Log().WaitForBytes(4, 60s));
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());

  // Held throughout: every window opens, and not one of the commands went.
  RecallScene("whole");
  ASSERT_TRUE(WaitForWindows(kWindows)) << ZembErrors();
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Told("switch(failed)") == kWindows; }, 240s)) << ZembErrors();
  EXPECT_TRUE(NoticeHas("main (" + matrix.ControlString() + "): 发送失败 (16 of 16 " + kHeldWhy + ")"))
      << probe.Ask("notice");
  EXPECT_EQ(matrix.Log().Text(), "hold");

  // Recalled again, the other client letting go once six commands were lost: those it had not read by then are
  // counted, whatever the machine's pace made of the moment.
  RecallScene("whole");
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Told("switch(failed)") >= kWindows + 6; }, 240s)) << ZembErrors();
  other.reset();
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return matrix.Log().Text().ends_with("16V16."); }, 240s))
      << matrix.Log().Text();
  const int lost = kWindows - CommandsRead(matrix.Log().Text());
  EXPECT_GE(lost, 6);
  EXPECT_LT(lost, kWindows);
  ASSERT_TRUE(NoticeHas(" (" + std::to_string(lost) + " of 16 " + kHeldWhy + ")")) << probe.Ask("notice");
  // The window answers the probe only once the scene is over: the line stands after it.
  Settle();
  EXPECT_NE(probe.Ask("notice").find(std::to_string(lost) + " of 16 " + kHeldWhy), std::string::npos)
      << probe.Ask("notice");
  Picture("matrix_lost_commands_of_a_scene");

  // A drop that reaches the matrix: the line goes, and standard error says what to do.
  ClickOn("tab leftTabs 信号源");
  DragSignalTo("cam2", Cell(0, 0).Centre());
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("notice") == "-"; })) << probe.Ask("notice");
  EXPECT_EQ(Told("已恢复正常；故障期间打开的窗口可能仍显示原输入，请重新执行场景或重新拖放信号"), 1u) << ZembErrors();
}

}  // namespace
