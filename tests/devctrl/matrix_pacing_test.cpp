// The bounds on one switch's commands and pauses, through the real script process: a code with more commands
// than any matrix needs, or whose pauses add up past the bound, fails that switch and sends nothing, as a
// failed run does; a code within them is sent as it always was; and the pauses end when the program is to.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

#include "platform/device_action.h"
#include "platform/stop_latch.h"

#include "bad_matrix_scripts.h"
#include "devctrl/default_controller.h"
#include "devctrl/matrix_commands.h"
#include "devctrl/matrix_script_runner.h"
#include "devctrl_fixtures.h"
#include "test_support.h"

namespace {

using devctrl_test::DebugCapture;
using devctrl_test::MatrixOfModel;
using devctrl_test::RecordingPort;
using devctrl_test::ScopedHost;
using Strings = std::vector<std::string>;

std::string PacedScript(const std::string& globals, const std::string& body) {
  return globals + bad_matrix_scripts::MakeCode(body);
}

// make_code appends the separator count times (the commands empty), then the tail.
std::string Flood(const std::string& globals, std::size_t count, const std::string& tail = "") {
  return PacedScript(globals, "for (uint i = 0; i < " + std::to_string(count) + "; ++i) code += sp; code += '" +
                                  tail + "';");
}

TEST(MatrixCommands, CountingTakesTheCommandsAsTheSplitCutsThem) {
  const struct {
    const char* code;
    const char* separator;
    std::size_t separated;
    bool trailing;
  } cases[] = {
      {"A^-^B^-^", "^-^", 2, false}, {"A^-^B", "^-^", 1, true}, {"AB", "", 0, true},
      {"^-^^-^A^-^", "^-^", 3, false}, {"xaaab", "aab", 1, false}, {"", "^", 0, false},
  };
  for (const auto& c : cases) {
    const MATRIX_COMMAND_COUNT count = CountMatrixCommands(c.code, c.separator);
    const MATRIX_COMMANDS split = SplitMatrixCode(c.code, c.separator);
    EXPECT_EQ(count.separated, c.separated) << c.code;
    EXPECT_EQ(count.trailing, c.trailing) << c.code;
    EXPECT_EQ(count.separated, split.separated.size()) << c.code;
    EXPECT_EQ(count.trailing, !split.trailing.empty()) << c.code;
  }
}

struct PACING_CASE {
  const char* what;
  std::string script;
  std::string refusal;  // empty: sent
};

TEST(MatrixPacing, ACodeBeyondTheBoundsOfOneSwitchFailsItAndSendsNothing) {
  const std::string bound = std::to_string(kMaxMatrixCommands);
  const PACING_CASE cases[] = {
      {"a flood of empty commands", Flood("string sp = '^-^';", 20000),
       "it made 20000 commands, more than " + bound},
      {"one command past the bound in the trail", Flood("string sp = '|';", kMaxMatrixCommands, "X"),
       "it made " + std::to_string(kMaxMatrixCommands + 1) + " commands, more than " + bound},
      {"pauses past the bound", PacedScript("string sp = '|'; int nRepeat = 2; uint nCmdDelay = 1000;",
                                            "code = 'A|B|C|D|E|F|';"),
       "its pauses add up to 12000 ms, more than 10000 ms"},
      {"the longest pauses after each of many commands", Flood("string sp = '|'; uint nCmdDelay = 10000;", 1000),
       "its pauses add up to 10000000 ms, more than 10000 ms"},
  };
  ScopedHost host;
  for (const PACING_CASE& c : cases) {
    DebugCapture debug;
    RecordingPort port;
    CMatrixScriptRunner runner;
    ASSERT_TRUE(runner.Build(c.script)) << c.what;
    std::uint32_t delay = 77;
    runner.MakeCode(port, {{1, {2}}}, &delay, MATRIX_MODE::kSwitch);
    EXPECT_EQ(port.sent, Strings{}) << c.what;
    EXPECT_EQ(delay, 77u) << c.what << ": a failed switch reports no delay";
    EXPECT_NE(debug.Text().find("\nThe script's code is not sent: " + c.refusal + ".\n"), std::string::npos)
        << c.what << "\n" << debug.Text();
  }
  EXPECT_EQ(host.log->Text(), "") << "nothing was sent, so nothing was logged as sent";
}

TEST(MatrixPacing, ACodeWithinTheBoundsIsSentAsItAlwaysWas) {
  ScopedHost host;
  const struct {
    const char* what;
    std::string script;
    std::size_t writes;
  } cases[] = {
      // As many commands as the bound allows, none of them empty; the trailing one counts.
      {"the most commands", PacedScript("string sp = '|';", "for (uint i = 1; i < " +
                                                               std::to_string(kMaxMatrixCommands) +
                                                               "; ++i) code += 'c|'; code += 'T';"),
       kMaxMatrixCommands},
      // Without repetitions no command pauses, however long its pause.
      {"no pauses", Flood("string sp = '|'; int nRepeat = 0; uint nCmdDelay = 10000;", 3, "T"), 1},
  };
  for (const auto& c : cases) {
    RecordingPort port;
    CMatrixScriptRunner runner;
    ASSERT_TRUE(runner.Build(c.script)) << c.what;
    std::uint32_t delay = 77;
    runner.MakeCode(port, {{1, {2}}}, &delay, MATRIX_MODE::kSwitch);
    EXPECT_EQ(port.sent.size(), c.writes) << c.what;
    EXPECT_EQ(delay, 0u) << c.what;
    if (!port.sent.empty()) {
      EXPECT_EQ(port.sent.back(), "T") << c.what;
    }
  }
}

// A port that tells when it was given its first command.
class FirstSendPort : public RecordingPort {
 public:
  using RecordingPort::Send;
  bool Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) override {
    std::lock_guard lock(mutex_);
    const bool result = RecordingPort::Send(bytes, std::move(told));
    sentOne_.notify_all();
    return result;
  }
  void WaitForFirst() {
    std::unique_lock lock(mutex_);
    sentOne_.wait(lock, [&] { return !sent.empty(); });
  }
  Strings Sent() {
    std::lock_guard lock(mutex_);
    return sent;
  }

 private:
  std::mutex mutex_;
  std::condition_variable sentOne_;
};

TEST(MatrixPacing, ThePausesOfASwitchEndWhenTheProgramIsToEndAndTheRestIsNotSent) {
  ScopedHost host;
  DebugCapture debug;
  FirstSendPort port;
  CMatrixScriptRunner runner;
  // Within the bounds: A, the longest pause a switch may have, B (which follows the last separator: no pause).
  ASSERT_TRUE(runner.Build(PacedScript("string sp = '|'; uint nCmdDelay = 10000;", "code = 'A|B';")));
  std::uint32_t delay = 77;
  auto switching =
      std::async(std::launch::async, [&] { runner.MakeCode(port, {{1, {2}}}, &delay, MATRIX_MODE::kSwitch); });
  port.WaitForFirst();
  host.stop->Set();
  switching.get();
  // Had the pause run its course, B would have followed it.
  EXPECT_EQ(port.Sent(), Strings{"A"});
  EXPECT_NE(debug.Text().find("\nThe program is ending: the switch stops after command 1 of 2.\n"), std::string::npos)
      << debug.Text();
}

TEST(MatrixPacing, AModelWhoseCodeIsRefusedIsNamedAsAFailedSwitchUntilOneIsSent) {
  ScopedHost host;
  // The flood comes from input 9; other inputs make one command.
  host.SetScript("Flooding", PacedScript("string sp = '^-^';",
                                         "code = 'A' + sp; if (inputs[0] == 9) for (uint i = 0; i < 20000; ++i) "
                                         "code += sp;"));
  DebugCapture debug;
  test_support::DeviceNoticeCapture notices;
  const auto notice = [](platform::DeviceFault fault, const std::string& detail) {
    return platform::DEVICE_NOTICE{platform::DeviceKind::kMatrixModel, "Flooding", "", fault, detail};
  };
  {
    CDefaultController controller;
    controller.Attach(MatrixOfModel("Flooding"));
    ASSERT_TRUE(controller.ScriptReady());
    notices.Take();
    std::uint32_t delay = 77;
    controller.Switch({{9, {2}}}, 0, &delay);
    const std::string reason = "it made 20001 commands, more than " + std::to_string(kMaxMatrixCommands);
    EXPECT_EQ(notices.Take(), std::vector{notice(platform::DeviceFault::kScriptFailed, reason)});
    EXPECT_NE(debug.Text().find("The switch script of matrix model \"Flooding\" failed (" + reason +
                                "); the matrix got no commands"),
              std::string::npos)
        << debug.Text();
    EXPECT_EQ(delay, 77u);
    controller.Switch({{1, {2}}}, 0, &delay);
    EXPECT_EQ(notices.Take(), std::vector{notice(platform::DeviceFault::kNone, "")});
  }
  EXPECT_EQ(notices.Take(), std::vector<platform::DEVICE_NOTICE>{});
}

// A port on a link with a name, which a test can make fail at a given send.
class NamedPort : public RecordingPort {
 public:
  std::string LinkName() const override { return "TCP://127.0.0.9:4001"; }
  using RecordingPort::Send;
  bool Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) override {
    RecordingPort::Send(bytes, {});
    if (onSend) onSend(sent.size());
    if (succeed) TellDevice(LinkName(), platform::DeviceFault::kNone);
    if (told) told(succeed);
    return succeed;
  }
  std::function<void(std::size_t sends)> onSend;
};

TEST(MatrixPacing, TheStopIsLookedAtBeforeEveryWriteNotOnlyInPauses) {
  ScopedHost host;
  DebugCapture debug;
  NamedPort port;
  port.onSend = [&](std::size_t) { host.stop->Set(); };
  CMatrixScriptRunner runner;
  ASSERT_TRUE(runner.Build(PacedScript("string sp = '|';", "code = 'A|B|C|';")));
  runner.MakeCode(port, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
  EXPECT_EQ(port.sent, Strings{"A"});
  EXPECT_NE(debug.Text().find("\nThe program is ending: the switch stops after command 1 of 3.\n"), std::string::npos)
      << debug.Text();
}

// An action stopped on its own (a plan's 退出) while the program goes on is named as such.
TEST(MatrixPacing, AnActionStoppedOnItsOwnIsNotNamedAsTheProgramsEnd) {
  ScopedHost host;
  DebugCapture debug;
  NamedPort port;
  platform::StopLatch planStop;
  port.onSend = [&](std::size_t) { planStop.Set(); };
  CMatrixScriptRunner runner;
  ASSERT_TRUE(runner.Build(PacedScript("string sp = '|';", "code = 'A|B|C|';")));
  const platform::DeviceAction step(platform::kDeviceActionTime, &planStop);
  runner.MakeCode(port, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
  EXPECT_EQ(port.sent, Strings{"A"});
  EXPECT_NE(debug.Text().find("\nThe operator action is stopped: the switch stops after command 1 of 3.\n"),
            std::string::npos)
      << debug.Text();
}

// Once a link failed in an operator action (its connect, or a write that timed out), the rest of the action's
// commands to it are not sent, and their pauses not waited for.
TEST(MatrixPacing, ALinkThatFailedInTheActionGetsNoMoreCommandsNorPauses) {
  ScopedHost host;
  DebugCapture debug;
  NamedPort port;
  port.succeed = false;
  port.onSend = [&](std::size_t) { platform::DeviceAction::Current()->SetLinkDown(port.LinkName()); };
  CMatrixScriptRunner runner;
  ASSERT_TRUE(runner.Build(PacedScript("string sp = '|'; uint nCmdDelay = 3000;", "code = 'A|B|C|';")));
  const auto start = devctrl_test::Clock::now();
  {
    const platform::DeviceAction drop;
    runner.MakeCode(port, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
    runner.MakeCode(port, {{3, {4}}}, nullptr, MATRIX_MODE::kSwitch);
  }
  EXPECT_EQ(port.sent, Strings{"A"});
  EXPECT_LT(devctrl_test::Clock::now() - start, std::chrono::seconds(3)) << "a pause of a command not sent";
  EXPECT_NE(debug.Text().find("\nThe switch stops after command 1 of 3: its link TCP://127.0.0.9:4001 failed in this "
                              "operator action.\n"),
            std::string::npos)
      << debug.Text();
  EXPECT_NE(debug.Text().find("\nThe switch stops after command 0 of 3: its link"), std::string::npos) << debug.Text();
}

// An operator action's waits for devices are bounded as a whole: once they have used its time (here each
// write waits 100 ms for a matrix slow to take it), no command, pause or script run follows, and the matrix's
// line says what was not sent.
TEST(MatrixPacing, AnActionWhoseTimeIsUsedUpSendsNoMoreAndSaysWhatWasNot) {
  ScopedHost host;
  DebugCapture debug;
  test_support::DeviceNoticeCapture notices;
  NamedPort port;
  port.SetDeviceOid("ZEMB_MATRIX.paced");
  port.onSend = [](std::size_t) { platform::DeviceAction::Current()->Charge(std::chrono::milliseconds(100)); };
  CMatrixScriptRunner runner;
  ASSERT_TRUE(runner.Build(PacedScript("string sp = '|'; uint nCmdDelay = 1; uint nSwitchDelay = 5;",
                                       "for (uint i = 0; i < 10; ++i) code += 'c|';")));
  std::uint32_t delay = 77;
  {
    const platform::DeviceAction drop(std::chrono::milliseconds(250));
    runner.MakeCode(port, {{1, {2}}}, &delay, MATRIX_MODE::kSwitch);
    EXPECT_EQ(port.sent.size(), 3u);
    EXPECT_EQ(delay, 5u) << "the switch ran";
    EXPECT_NE(debug.Text().find("\nThe switch stops after command 3 of 10: the operator action's device time of "
                                "250 ms is used up.\n"),
              std::string::npos)
        << debug.Text();
    delay = 77;
    runner.MakeCode(port, {{3, {4}}}, &delay, MATRIX_MODE::kRelease);
    EXPECT_EQ(port.sent.size(), 3u);
    EXPECT_EQ(delay, 77u) << "a switch not sent reports no delay";
    EXPECT_EQ(notices.Take(), std::vector<platform::DEVICE_NOTICE>{}) << "the line waits for the action's end";
  }
  // The action's line, once: the commands not sent of the switch, and the release.
  EXPECT_EQ(notices.Take(), (std::vector<platform::DEVICE_NOTICE>{
                                {platform::DeviceKind::kMatrix, "ZEMB_MATRIX.paced", "TCP://127.0.0.9:4001",
                                 platform::DeviceFault::kWriteFailed,
                                 "7 of 10 commands and a release not sent: the operator action's device time of 250 ms "
                                 "is used up",
                                 false, "10 条命令中 7 条及 1 次释放未发送：本次操作的设备等待时间（250 毫秒）已用完"}}));
  // The next action starts afresh.
  port.onSend = nullptr;
  runner.MakeCode(port, {{1, {2}}}, &delay, MATRIX_MODE::kSwitch);
  EXPECT_EQ(notices.Take(), (std::vector<platform::DEVICE_NOTICE>{{platform::DeviceKind::kMatrix, "ZEMB_MATRIX.paced",
                                                                   "TCP://127.0.0.9:4001", platform::DeviceFault::kNone,
                                                                   "", true}}));
}

// A matrix that takes its commands is served in full: the pauses its script asks for are its pacing, not a
// wait for a device that does not answer, and charge nothing to the action, however long they add up to.
TEST(MatrixPacing, ThePausesOfAMatrixThatAnswersAreKeptInFullAndChargeNothing) {
  ScopedHost host;
  NamedPort port;
  CMatrixScriptRunner runner;
  ASSERT_TRUE(runner.Build(PacedScript("string sp = '|'; uint nCmdDelay = 40;",
                                       "for (uint i = 0; i < 10; ++i) code += 'c|';")));
  const platform::DeviceAction scene(std::chrono::milliseconds(100));
  const auto start = devctrl_test::Clock::now();
  for (int window = 0; window < 3; ++window) runner.MakeCode(port, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
  EXPECT_EQ(port.sent.size(), 30u);
  EXPECT_GE(devctrl_test::Clock::now() - start, std::chrono::milliseconds(30 * 40)) << "every pause is kept";
  EXPECT_EQ(scene.Left(), scene.Time());
}

TEST(MatrixPacing, TheDebugLogCutsALongCommandAndLeavesOutLinesPastItsBound) {
  ScopedHost host;
  RecordingPort port;
  CMatrixScriptRunner runner;
  ASSERT_TRUE(runner.Build(PacedScript("string sp = '|';", "code.resize(100000); for (uint i = 0; i < 100000; ++i) "
                                                           "code[i] = 0x41; code += '|'; for (uint i = 0; i < 299; "
                                                           "++i) code += 'c|';")));
  runner.MakeCode(port, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
  ASSERT_EQ(port.sent.size(), 300u);
  EXPECT_EQ(port.sent.front().size(), 100000u) << "the command itself goes whole";
  const std::string text = host.log->Text();
  std::string first = "\nswitch(ok): 41";
  for (std::size_t i = 1; i < kLoggedCommandBytes; ++i) first += " 41";
  EXPECT_EQ(text.rfind(first + " \u2026 (100000 bytes)\nswitch(ok): 63\n", 0), 0u) << text.substr(0, 400);
  EXPECT_EQ(test_support::Occurrences(text, "\nswitch(ok): "), kLoggedCommandLines);
  EXPECT_TRUE(text.ends_with("\nswitch(ok): 63\n\u2026 " + std::to_string(300 - kLoggedCommandLines) +
                             " more lines left out"))
      << text.substr(text.size() - 200);
}

}  // namespace
