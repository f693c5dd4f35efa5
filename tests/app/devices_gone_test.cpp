// Devices that go away hold the operator's window once and for a bounded time, and never the stop, in the
// built zemb driven with the real pointer: a TCP matrix whose port listens but never accepts (its backlog is
// full) and a serial matrix line whose output is held, the matrix's line counting the scene's commands that were not
// sent; after each, the device's next drop switches it, and the line says what to do. A chain
// of matrices whose scripts keep to every bound of a switch is served in full. SIGTERM ends the program
// normally within the stop's bound.
#include <gtest/gtest.h>

#include "bad_matrix_scripts.h"
#include "main_road_pointer.h"

namespace {

using main_road_pointer::Clock;
using main_road_pointer::MainRoadPointer;
using namespace std::chrono_literals;

// What the matrix's line says once it takes commands again after some were not sent.
constexpr const char* kWhatToDo = "已恢复正常；故障期间打开的窗口可能仍显示原输入，请重新执行场景或重新拖放信号";

// A scene of four windows on the first row, signals 1 to 4: four switches in one operator action.
constexpr const char* kRowScene = "row";
void StoreRowScene(const std::string& file) {
  using W = MainRoadInstallation::SCENE_WINDOW;
  const auto scene = MainRoadInstallation::Scene(
      kRowScene, {W{1, MainRoadInstallation::Cells(0, 0, 1, 1)}, W{2, MainRoadInstallation::Cells(0, 1, 1, 1)},
                  W{3, MainRoadInstallation::Cells(0, 2, 1, 1)}, W{4, MainRoadInstallation::Cells(0, 3, 1, 1)}});
  ASSERT_TRUE(MainRoadInstallation::StoreScene(file, *scene));
}

class DevicesGone : public MainRoadPointer {
 protected:
  void StoreInstallation(const std::string& file) override {
    MainRoadPointer::StoreInstallation(file);
    StoreRowScene(file);
  }
};

TEST_F(DevicesGone, AMatrixThatTakesNoConnectionIsWaitedForOncePerActionAndSwitchedWhenItAcceptsAgain) {
  matrix.SetMode(sim::MatrixTcpSimulator::MODE::kNeverAccept);
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());  // the start connects nothing
  RecallScene(kRowScene);
  ASSERT_TRUE(WaitForWindows(4)) << ZembErrors();
  const std::string link = "TCP://127.0.0.1:" + std::to_string(matrix.Port());
  // The first switch waits out its connect; the other three fail at once.
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Told("its link " + link + " failed in this operator action") == 3; }))
      << ZembErrors();
  EXPECT_EQ(Told("matrix link: no connection to 127.0.0.1:" + std::to_string(matrix.Port()) + ": Connection timed out"), 1u)
      << ZembErrors();
  EXPECT_TRUE(zemb_process::WaitUntil([&] {
    return probe.Ask("notice") ==
           "矩阵 main (" + link + "): 发送失败 (4 条命令中 4 条未发送：无法连接（连接超时）)";
  })) << probe.Ask("notice");
  Picture("matrix_never_accepts");

  matrix.SetMode(sim::MatrixTcpSimulator::MODE::kAccept);
  matrix.ClearLog();
  ClickOn("tab leftTabs 信号源");
  DragSignalTo("cam5", Cell(1, 0).Centre());
  ASSERT_TRUE(WaitForWindows(5)) << ZembErrors();
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return matrix.Log().Text() == "5V5."; })) << matrix.Log().Text();
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("notice") == "矩阵 main (" + link + "): " + kWhatToDo; }))
      << probe.Ask("notice");
  ASSERT_NO_FATAL_FAILURE(ExpectStopWithinBound());
}

// The matrix on a serial line (COM48) that flow control holds: a write stalls until its allowance is out.
class SerialMatrixGone : public DevicesGone {
 protected:
  static constexpr int kMatrixCom = 48;
  void StoreInstallation(const std::string& file) override {
    ASSERT_TRUE(MainRoadInstallation::StoreRecords(
        file, "Kelto://0.0.0.0/COM=" + std::to_string(kMatrixCom) + "&setting=9600", "Creator"));
    ASSERT_NO_FATAL_FAILURE(LengthenSwitchDelay(file));
    StoreRowScene(file);
    moreSettings.push_back("ZEMB_COM" + std::to_string(kMatrixCom) + "=" + matrixLine.SlavePath());
  }
  sim::SerialUnitSimulator matrixLine;
};

TEST_F(SerialMatrixGone, ASerialMatrixLineWhoseOutputIsHeldIsWaitedForOncePerActionAndSwitchedWhenItFlows) {
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  matrixLine.RefuseFrames();
  RecallScene(kRowScene);
  ASSERT_TRUE(WaitForWindows(4)) << ZembErrors();
  const std::string link = "COM" + std::to_string(kMatrixCom);
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Told("its link " + link + " failed in this operator action") == 3; }))
      << ZembErrors();
  EXPECT_TRUE(zemb_process::WaitUntil([&] {
    return probe.Ask("notice") == "矩阵 main (" + link +
                                      "): 发送失败 (4 条命令中 4 条未发送：串口线路已断开（线路不再接收数据）)";
  })) << probe.Ask("notice");
  Picture("matrix_line_held");

  matrixLine.TakeFrames();
  ClickOn("tab leftTabs 信号源");
  DragSignalTo("cam5", Cell(1, 0).Centre());
  ASSERT_TRUE(WaitForWindows(5)) << ZembErrors();
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return matrixLine.Log().Text() == "5V5."; })) << matrixLine.Log().Text();
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("notice") == "矩阵 main (" + link + "): " + kWhatToDo; }))
      << probe.Ask("notice");

  // Held again, the next drop's write waits out its allowance of 3 s on the window's thread: the stop ends it.
  matrixLine.RefuseFrames();
  DragSignalTo("cam6", Cell(1, 1).Centre());
  std::this_thread::sleep_for(500ms);
  ASSERT_NO_FATAL_FAILURE(ExpectStopWithinBound());
}

// Three matrices in a chain: the signals on the inputs of "first", its output 1 on input 1 of "second", whose
// output 1 is on input 1 of the last, which feeds the wall. Each switch of the chain's matrices keeps to the
// bounds of a switch's pauses (10 commands 1 s apart: 10 s, a switch delay of 10 s): a drop through all three
// is paced for their bounds in turn, which is no wait for a device that does not answer. Each write is such a
// wait, charged what it took on the clock: the commands are few, so that however busy the machine their
// writes stay far within the action's 10 s (bench/matrix_chain_bench.cpp times 10,000 commands a switch). A
// signal on the last matrix's input 16 reaches the wall through it alone, with one command.
class ChainOfMatrices : public DevicesGone {
 protected:
  static constexpr std::size_t kCommands = 10;

  void StoreInstallation(const std::string& file) override {
    auto direct = std::make_shared<SIGNAL_RESOURCE>();
    direct->oid = "ZEMB_SIGNAL.direct";
    direct->name = "direct";
    direct->type = restype::kSignal;
    direct->output = sigtype::kDrgb;
    ASSERT_TRUE(MainRoadInstallation::StoreIntoGroup(file, "", {direct}));
    // The wall's matrix becomes the chain's last: its signals give way to the second's output and "direct".
    ASSERT_NO_FATAL_FAILURE(main_road_pointer::StoreMatrixChain(
        file, "Slow", "Slow tail", first.ControlString(), second.ControlString(), matrix.ControlString(),
        [&](MATRIX_RESOURCE& last) {
          last.inport[MainRoadInstallation::kSignals - 1].headwater = {{direct->oid, restype::kSignal, -1}};
        }));
    const auto provider = CResDB::CreateBuiltIn(&file);
    ASSERT_TRUE(provider);
    const auto& table = provider->Table();
    auto* db = table.ResDBOpenConnection();
    RESULT_PAIR result;
    const std::string commands =
        "code = ''; for (uint i = 0; i < " + std::to_string(kCommands) + "; ++i) code += 'x|';";
    const std::string flood =
        "string sp = '|'; uint nCmdDelay = 1000; uint nSwitchDelay = 10000;\n" + bad_matrix_scripts::MakeCode(commands);
    table.ResDBSetMatrixScript(db, "Slow", flood, result);
    EXPECT_FALSE(result.Failed());
    const std::string tail = "string sp = '|'; uint nCmdDelay = 1000; uint nSwitchDelay = 10;\n" +
                             bad_matrix_scripts::MakeCode(
                                 "if (inputs[0] == 16) { code = '16V' + outputs[0][0] + '.'; return; } " + commands);
    table.ResDBSetMatrixScript(db, "Slow tail", tail, result);
    EXPECT_FALSE(result.Failed());
    table.ResDBCloseConnection(db);
  }
  sim::MatrixTcpSimulator first, second;
};

// How many of the flooding scripts' commands ("x") the matrix received.
std::size_t Floods(const sim::FrameLog& log) { return test_support::Occurrences(log.Text(), "x"); }

TEST_F(ChainOfMatrices, ADropThroughAChainIsServedInFullWithEveryPauseAndTheStopEndsItsPacing) {
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  // Through the last matrix alone, a drop switches at once.
  DragSignalTo("direct", Cell(0, 1).Centre());
  ASSERT_TRUE(WaitForWindows(1)) << ZembErrors();
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return matrix.Log().Text() == "16V2."; })) << matrix.Log().Text();
  matrix.ClearLog();
  units.ClearLog();

  // Each matrix answers: each gets its switch whole, its commands 1 s apart, one after the other, and the units
  // are told after the switch delay of 10 s: the drop takes some 40 s.
  DragSignalTo("cam1", Cell(0, 0).Centre());
  const auto floods = [&] {
    return std::to_string(Floods(first.Log())) + ", " + std::to_string(Floods(second.Log())) + " and " +
           std::to_string(Floods(matrix.Log()));
  };
  ASSERT_TRUE(zemb_process::WaitUntil([&] {
    return Floods(first.Log()) == kCommands && Floods(second.Log()) == kCommands && Floods(matrix.Log()) == kCommands;
  }, 180s)) << "the matrices got " << floods() << " commands of " << kCommands << " each\n" << ZembErrors();
  ASSERT_TRUE(WaitForWindows(2)) << ZembErrors();
  ASSERT_TRUE(units.Log().WaitForFrames(1, 60s)) << ZembErrors();
  const auto lastCommand = std::max(
      {first.Log().Frames().back().time, second.Log().Frames().back().time, matrix.Log().Frames().back().time});
  EXPECT_GE(units.Log().Frames().front().time - lastCommand, 9500ms) << "the switch delay";
  EXPECT_EQ(Told("is used up"), 0u) << ZembErrors();
  Picture("chain_of_matrices");

  // The stop ends a switch's pacing: the same signal on another cell switches the last matrix again (the
  // chain's only road is in place up to it), and the stop comes in the pause after its first command.
  matrix.ClearLog();
  DragSignalTo("cam1", Cell(1, 0).Centre());
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Floods(matrix.Log()) >= 1; })) << ZembErrors();
  ASSERT_NO_FATAL_FAILURE(ExpectStopWithinBound());
  EXPECT_LT(Floods(matrix.Log()), kCommands);
}

}  // namespace
