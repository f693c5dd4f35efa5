// The bounds on one switch's commands and pauses, through the real script process: a code with more commands
// than any matrix needs, or whose pauses add up past the bound, fails that switch and sends nothing, as a
// failed run does; a code within them is sent as it always was; and the pauses end when the program is to.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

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
  bool Send(std::span<const std::uint8_t> bytes) override {
    std::lock_guard lock(mutex_);
    const bool result = RecordingPort::Send(bytes);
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

}  // namespace
