// TCP matrices that lose commands, in the built zemb driven with the real pointer. One that reads one command of
// each connection and closes has no command logged as sent that it did not read in the action, however it talks
// (an answer, a greeting first, an echo before it, an answer in two pieces); nor has one that says it is busy and
// closes each new connection, one that greets and closes each 30 ms later, or one that reads each command and
// resets: they are named, and a scene on them writes fewer commands than on a matrix that takes every command.
// One that closes every second new connection a while after its accept gets each command that goes once more with
// the script's pause after it; and one that another client holds throughout holds a scene's window for less than a
// matrix that takes every command. One whose cable is pulled under its kept connection has nothing told sent that
// it did not acknowledge, and nothing told not sent reaches it once the cable is back; one that serves one client at
// a time and kept zemb's connection through the pulled cable is switched by the next drop.
#include <gtest/gtest.h>

#include "main_road_pointer.h"
#include "private_network.h"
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

// What one operator action logged and what the matrix read meanwhile.
struct ACTION_SEEN {
  std::string logged;  // zemb's standard error
  std::string read;
};

// A matrix whose model, scene and kinds the tests below set; the checks that hold for every kind.
class TalkingMatrix : public PacedMatrix {
 protected:
  using PacedMatrix::PacedMatrix;

  // Sets the matrix to serve every connection, say nothing and read whole, and the kind on top; the kept connection
  // of the kind before goes.
  void Become(const std::function<void(sim::MatrixTcpSimulator&)>& kind) {
    matrix.SetOnAccept(ON_ACCEPT::kServe);
    matrix.SetGreeting("");
    matrix.SetAnswer("");
    matrix.ShapeAnswers(false);
    matrix.ReadEveryCommand();
    matrix.ResetConnections();
    kind(matrix);
  }
  // Makes the gesture and waits until its action is over: every action writes its first command, whose line comes
  // once it is settled, and the window answers again once the action is over.
  ACTION_SEEN Act(const std::function<void()>& gesture) {
    const std::size_t logged = ZembErrors().size();
    const std::size_t frames = matrix.Log().Frames().size();
    const std::size_t lines = Told("\nswitch(");
    gesture();
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return Told("\nswitch(") > lines; })) << ZembErrors();
    EXPECT_NE(probe.Ask("grid"), "") << "the window answers";
    ACTION_SEEN seen{ZembErrors().substr(logged), {}};
    const auto read = [&] {
      const auto all = matrix.Log().Frames();
      std::string text;
      for (std::size_t i = frames; i < all.size(); ++i) text.append(all[i].bytes.begin(), all[i].bytes.end());
      return text;
    };
    // One told sent at the action's end may be read a little later.
    const auto unread = [&](const std::string& text) {
      for (int n = 1; n <= MainRoadInstallation::kSignals; ++n) {
        for (const std::string& command : {Command(n), std::to_string(n) + "V1.", std::to_string(n) + "V2."}) {
          if (test_support::Occurrences(seen.logged, SentLine(command)) > test_support::Occurrences(text, command)) {
            return command;
          }
        }
      }
      return std::string();
    };
    zemb_process::WaitUntil([&] { return unread(read()).empty(); }, 30s);
    seen.read = read();
    EXPECT_EQ(unread(seen.read), "") << "logged sent, not read in the action; read: " << seen.read << "\n"
                                     << seen.logged;
    return seen;
  }
  bool NoticeHas(const std::string& text) {
    return zemb_process::WaitUntil([&] { return probe.Ask("notice").find(text) != std::string::npos; });
  }
  // Drops signal 2 on cell (0, 0) and signal 1 on cell (0, 1), or on their windows: "2V1.", then "1V2.".
  std::vector<ACTION_SEEN> DropOnTheFirstCells() {
    ClickOn("tab leftTabs 信号源");
    std::vector<ACTION_SEEN> drops;
    for (const int n : {1, 2}) {
      SCOPED_TRACE("drop " + std::to_string(n));
      drops.push_back(Act([&] { DragSignalTo("cam" + std::to_string(3 - n), Cell(0, n - 1).Centre()); }));
    }
    return drops;
  }
};

// Each command written twice, 5 ms apart: the second reaches the matrix before its answer to the first, and the
// matrix's kernel throws it away. Whatever the machine's pace makes of it, no command is logged sent that the matrix
// did not read in its action, however the matrix talks.
class OneCommandMatrix : public TalkingMatrix {
 protected:
  OneCommandMatrix()
      : TalkingMatrix("const uint nCmdDelay = 5; const int nRepeat = 2;", 16, "const uint nSwitchDelay = 300;") {}
};

TEST_F(OneCommandMatrix, NoCommandIsLoggedSentThatItDidNotRead) {
  const struct {
    const char* name;
    std::function<void(sim::MatrixTcpSimulator&)> kind;
  } kinds[] = {
      {"answers", [](sim::MatrixTcpSimulator&) {}},
      {"greets each connection", [](sim::MatrixTcpSimulator& m) { m.SetGreeting("WELCOME\r\n"); }},
      {"echoes the command before its answer", [](sim::MatrixTcpSimulator& m) { m.ShapeAnswers(true); }},
      {"answers in two pieces 10 ms apart", [](sim::MatrixTcpSimulator& m) { m.ShapeAnswers(false, 10ms); }},
  };
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    Become([&](sim::MatrixTcpSimulator& m) {
      m.ReadOneCommand('.', "OK\r\n", 8ms);
      k.kind(m);
    });
    // The first kind's drops open the first windows; the later ones' give them new signals.
    DropOnTheFirstCells();
    Act([&] { RecallScene("cells"); });
    ASSERT_TRUE(WaitForWindows(16)) << ZembErrors();
  }
}

// Sixteen windows at 300 ms a command, and a switch delay long enough for what the matrix does with a command to
// show before the action ends.
class MatrixThrowingCommandsAway : public TalkingMatrix {
 protected:
  MatrixThrowingCommandsAway() : TalkingMatrix("const uint nCmdDelay = 300;", 16, "const uint nSwitchDelay = 1000;") {}
};

TEST_F(MatrixThrowingCommandsAway, NoCommandIsLoggedSentAndTheMatrixIsNamedForWhatItDid) {
  // The reason as the debug log and the window say it; a connection that carried several commands (a machine
  // slower than the matrix's pause) adds the other cause that looks alike.
  const platform::WORDS kClosesAtOnce{"the matrix closes new connections at once (another control client may be "
                                      "holding it)",
                                      "矩阵立即关闭新连接（可能有其他控制端占用该矩阵）"};
  const struct {
    const char* name;
    std::function<void(sim::MatrixTcpSimulator&)> kind;
    platform::WORDS why;
  } kinds[] = {
      {"held by another client, saying it is busy to each new connection",
       [](sim::MatrixTcpSimulator& m) {
         m.SetGreeting("BUSY\r\n");
         m.SetOnAccept(ON_ACCEPT::kCloseEvery);
       },
       kClosesAtOnce},
      {"greets each new connection and closes it 30 ms later, unread",
       [](sim::MatrixTcpSimulator& m) {
         m.SetGreeting("WELCOME\r\n");
         m.SetOnAccept(ON_ACCEPT::kCloseEvery, 30ms);
       },
       kClosesAtOnce},
      {"reads each command and resets", [](sim::MatrixTcpSimulator& m) { m.SetAnswer("", true); },
       {"the matrix reset the connection before answering; another control client may be holding it",
        "矩阵未应答就重置了连接，可能有其他控制端占用该矩阵"}},
  };
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  // On a matrix that takes every command, a scene writes each of its sixteen.
  const ACTION_SEEN taking = Act([&] { RecallScene("cells"); });
  ASSERT_TRUE(WaitForWindows(16)) << ZembErrors();
  const std::size_t takingWrites = test_support::Occurrences(taking.logged, "\nswitch(");
  EXPECT_EQ(test_support::Occurrences(taking.logged, "switch(ok)"), 16u) << taking.logged;
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    Become(k.kind);
    const std::string line = "main (" + matrix.ControlString() + "): 发送失败 (";
    for (const ACTION_SEEN& drop : DropOnTheFirstCells()) {
      EXPECT_EQ(test_support::Occurrences(drop.logged, "switch(ok)"), 0u) << drop.logged;
    }
    EXPECT_TRUE(NoticeHas(line + "1 条命令中 1 条未发送：" + k.why.zh)) << probe.Ask("notice");
    const ACTION_SEEN scene = Act([&] { RecallScene("cells"); });
    EXPECT_EQ(test_support::Occurrences(scene.logged, "switch(ok)"), 0u) << scene.logged;
    // The first command lost again puts the link down: the rest are not written, and the scene ends sooner.
    EXPECT_LT(test_support::Occurrences(scene.logged, "\nswitch("), takingWrites) << scene.logged;
    EXPECT_TRUE(NoticeHas(line + "16 条命令中 16 条未发送：" + k.why.zh)) << probe.Ask("notice");
    EXPECT_NE(scene.logged.find(" not sent: " + k.why.en), std::string::npos) << scene.logged;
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
  EXPECT_NE(notice.find("矩阵未应答就重置了连接，可能有其他控制端占用该矩阵"),
            std::string::npos)
      << notice;
}

// Entered before the fixture's display, simulators and zemb, which share its network.
struct EnteredPrivateNetwork {
  test_support::PrivateNetwork network;
};

// The matrix keeps its connection and reads every command, until its cable is pulled.
class MatrixCablePulled : public EnteredPrivateNetwork, public TalkingMatrix {
 protected:
  MatrixCablePulled() : TalkingMatrix("const uint nCmdDelay = 300;", 16, "const uint nSwitchDelay = 1000;") {}
};

TEST_F(MatrixCablePulled, NothingIsToldSentThatItDidNotAcknowledgeAndNothingToldNotSentReachesItWhenBack) {
  if (!network.Why().empty()) GTEST_SKIP() << network.Why();
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  const std::string line = "main (" + matrix.ControlString() + "): 发送失败 (";
  auto start = Clock::now();
  const ACTION_SEEN healthy = Act([&] { RecallScene("cells"); });
  const Clock::duration taking = Clock::now() - start;
  ASSERT_TRUE(WaitForWindows(16)) << ZembErrors();
  EXPECT_EQ(test_support::Occurrences(healthy.logged, "switch(ok)"), 16u) << healthy.logged;
  ClickOn("tab leftTabs 信号源");
  const ACTION_SEEN first = Act([&] { DragSignalTo("cam2", Cell(0, 0).Centre()); });
  EXPECT_EQ(test_support::Occurrences(first.logged, "switch(ok)"), 1u) << first.logged;
  const std::string read = matrix.Log().Text();

  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(false));
  // On the kept connection, into the kernel's queue: the action's end waits for the matrix's acknowledgement.
  const ACTION_SEEN second = Act([&] { DragSignalTo("cam1", Cell(0, 1).Centre()); });
  EXPECT_TRUE(NoticeHas(line + "1 条命令中 1 条未发送：矩阵在 2 秒内未确认收到命令：请检查矩阵是否开机、网线是否连接)"))
      << probe.Ask("notice");
  EXPECT_EQ(test_support::PrivateNetwork::HoldingBytesFor(matrix.Port()), 0u) << "nothing waits to reach it";
  // A new connection, waited for once.
  start = Clock::now();
  const ACTION_SEEN scene = Act([&] { RecallScene("cells"); });
  const Clock::duration held = Clock::now() - start;
  EXPECT_TRUE(NoticeHas(line + "16 条命令中 16 条未发送：无法连接（连接超时）)")) << probe.Ask("notice");
  EXPECT_LT(held, taking + 2s) << "no longer than one allowance beyond a healthy scene: " << Ms(held) << " ms, "
                               << Ms(taking) << " ms";
  ClickOn("tab leftTabs 信号源");
  const ACTION_SEEN third = Act([&] { DragSignalTo("cam3", Cell(0, 2).Centre()); });
  EXPECT_TRUE(NoticeHas(line + "1 条命令中 1 条未发送：无法连接（连接超时）)")) << probe.Ask("notice");
  for (const ACTION_SEEN* gone : {&second, &scene, &third}) {
    EXPECT_EQ(test_support::Occurrences(gone->logged, "switch(ok)"), 0u) << gone->logged;
    EXPECT_GT(test_support::Occurrences(gone->logged, "switch(failed)"), 0u) << gone->logged;
  }
  Picture("matrix_cable_pulled");

  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(true));
  const ACTION_SEEN back = Act([&] { DragSignalTo("cam4", Cell(0, 3).Centre()); });
  EXPECT_EQ(test_support::Occurrences(back.logged, "switch(ok)"), 1u) << back.logged;
  EXPECT_TRUE(NoticeHas("main (" + matrix.ControlString() +
                        "): 已恢复正常；故障期间打开的窗口可能仍显示原输入，请重新执行场景或重新拖放信号"))
      << probe.Ask("notice");
  // What was told not sent never reached it: only the command of the drop that went.
  EXPECT_EQ(matrix.Log().Text(), read + "4V4.");
}

// The matrix serves one control client at a time, and keeps the connection zemb let go while its cable was out (the
// reset went nowhere): once the cable is back, zemb's next connection ends that one at the matrix, and the drop
// switches it.
class OneClientMatrixCablePulled : public EnteredPrivateNetwork, public TalkingMatrix {
 protected:
  OneClientMatrixCablePulled() : TalkingMatrix("const uint nCmdDelay = 300;", 4) {}
};

TEST_F(OneClientMatrixCablePulled, TheConnectionItKeptIsEndedAndTheNextDropSwitchesIt) {
  if (!network.Why().empty()) GTEST_SKIP() << network.Why();
  WriteDebugConsoleOption();
  matrix.SetOnAccept(ON_ACCEPT::kCloseWhileOneIsOpen);
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  ClickOn("tab leftTabs 信号源");
  const ACTION_SEEN first = Act([&] { DragSignalTo("cam2", Cell(0, 0).Centre()); });
  EXPECT_EQ(test_support::Occurrences(first.logged, "switch(ok)"), 1u) << first.logged;
  const std::string read = matrix.Log().Text();

  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(false));
  const ACTION_SEEN lost = Act([&] { DragSignalTo("cam1", Cell(0, 1).Centre()); });
  EXPECT_EQ(test_support::Occurrences(lost.logged, "switch(ok)"), 0u) << lost.logged;
  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(true));
  ASSERT_EQ(test_support::PrivateNetwork::ClientsOf(matrix.Port()).size(), 1u) << "the matrix keeps zemb's connection";

  const ACTION_SEEN back = Act([&] { DragSignalTo("cam4", Cell(0, 2).Centre()); });
  EXPECT_EQ(test_support::Occurrences(back.logged, "switch(ok)"), 1u) << back.logged;
  EXPECT_TRUE(NoticeHas("main (" + matrix.ControlString() +
                        "): 已恢复正常；故障期间打开的窗口可能仍显示原输入，请重新执行场景或重新拖放信号"))
      << probe.Ask("notice");
  EXPECT_EQ(matrix.Log().Text(), read + "4V3.");
  EXPECT_EQ(matrix.ClosedAtAccept(), 0u) << "no connection was turned away";
}

}  // namespace matrix_resend_test
