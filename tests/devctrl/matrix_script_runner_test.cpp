/*
 * Checks how a matrix switch's script turns into writes on a port: its code is cut at a separator,
 * the pieces are sent with repeats and pauses, and broken, endless or excessive scripts are held
 * back. The fixture's Switch builds a script into a fresh runner and makes one switch, leaving the
 * writes in port_, the reported delay in delay_ and the build result in built_. These members
 * outlive the call, so recordings of one switch are still there after the next unless a test
 * clears them. Timing checks take the script's pauses as lower bounds and leave wide upper bounds.
 */
#include <gtest/gtest.h>

#include "devctrl/matrix_commands.h"
#include "devctrl/matrix_script_runner.h"
#include "devctrl_fixtures.h"

namespace {

using namespace std::chrono_literals;
using devctrl_test::Clock;
using devctrl_test::DebugCapture;
using devctrl_test::RecordingPort;
using devctrl_test::ScopedHost;
using Strings = std::vector<std::string>;

// A script whose make_code returns body's code; globals come first.
std::string RunnerScript(const std::string& globals, const std::string& body) {
  return globals + "\nvoid make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs, "
                   "string &out code) {\n" + body + "\n}\n";
}

// One code and separator with the expected split: separated holds the pieces a separator closed,
// trailing what follows the last one. They are kept apart because the runner repeats and pauses
// only for the first kind.
struct SPLIT_CASE {
  const char* code;
  const char* separator;
  Strings separated;
  const char* trailing;
};

TEST(MatrixCommands, CodeIsCutAtEveryOccurrenceOfTheSeparator) {
  const SPLIT_CASE cases[] = {
      {"A^-^B^-^", "^-^", {"A", "B"}, ""},
      {"A^-^B", "^-^", {"A"}, "B"},
      {"AB", "", {}, "AB"},                  // an empty separator sends the whole code once
      {"^-^^-^A^-^", "^-^", {"", "", "A"}, ""},  // empty commands are kept (each keeps its pause)
      {"xaaab", "aab", {"xa"}, ""},          // an occurrence after a failed partial match counts
      {"A^-", "^-^", {}, "A^-"},             // a separator cut off by the end is no separator
      {"", "^", {}, ""},
  };
  for (const auto& c : cases) {
    const auto commands = SplitMatrixCode(c.code, c.separator);
    EXPECT_EQ(Strings(commands.separated.begin(), commands.separated.end()), c.separated) << c.code;
    EXPECT_EQ(commands.trailing, c.trailing) << c.code;
  }
}

class MatrixScriptRunnerTest : public ::testing::Test {
 protected:
  // Builds the script and switches input 1 to output 2; the elapsed time.
  Clock::duration Switch(const std::string& script, MATRIX_SCRIPT_LIMITS limits = {}) {
    runner_ = std::make_unique<CMatrixScriptRunner>(limits);
    built_ = runner_->Build(script);
    // The clock starts after the build, so compiling does not count as elapsed time. MakeCode is
    // called even if Build failed, because tests check that it then writes nothing and leaves
    // delay_ alone.
    const auto start = Clock::now();
    runner_->MakeCode(port_, {{1, {2}}}, &delay_, MATRIX_MODE::kSwitch);
    return Clock::now() - start;
  }
  ScopedHost host_;
  RecordingPort port_;
  std::unique_ptr<CMatrixScriptRunner> runner_;
  bool built_ = false;
  // No script here sets a switch delay of 77, so finding it unchanged after MakeCode shows that no
  // delay was reported.
  std::uint32_t delay_ = 77;
};

TEST_F(MatrixScriptRunnerTest, EachSeparatedCommandIsSentRepeatTimesWithAPauseAfterEachWrite) {
  const auto elapsed = Switch(RunnerScript("string sp = '|'; int nRepeat = 2; int nCmdDelay = 50; int nSwitchDelay = 300;",
                                     "code = 'A|B|';"));
  ASSERT_TRUE(built_);
  EXPECT_EQ(port_.sent, (Strings{"A", "A", "B", "B"}));
  for (std::size_t i = 1; i < port_.times.size(); ++i) EXPECT_GE(port_.times[i] - port_.times[i - 1], 50ms);
  EXPECT_GE(elapsed, 200ms);  // four pauses, the last after the last write
  EXPECT_LT(elapsed, 30s);  // pauses far longer than asked (seconds for milliseconds), not a busy machine
  EXPECT_EQ(delay_, 300u);
}

// The link that sends a command once more learns the pause the script gives it, and what the switch's pauses may
// still take: the bound of a switch's pauses less the script's own.
TEST_F(MatrixScriptRunnerTest, EachWriteTellsItsLinkItsPauseAndWhatTheSwitchsPausesMayStillTake) {
  // With nRepeat 2, A and B are written twice with 20 ms each time, and C, which no separator
  // closes, once without a pause: 4 x 20 = 80 ms off the bound. A negative nRepeat gives three
  // writes without pauses, so the bound stays whole.
  const struct {
    const char* globals;
    std::vector<std::chrono::milliseconds> pauses;
    std::chrono::milliseconds left;
  } cases[] = {
      {"int nRepeat = 2; int nCmdDelay = 20;", {20ms, 20ms, 20ms, 20ms, 0ms}, kMaxSwitchPauses - 80ms},
      {"int nRepeat = -1; int nCmdDelay = 20;", {0ms, 0ms, 0ms}, kMaxSwitchPauses},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.globals);
    port_.pacing.clear();
    Switch(RunnerScript(std::string("string sp = '|'; ") + c.globals, "code = 'A|B|C';"));
    ASSERT_EQ(port_.pacing.size(), c.pauses.size());
    for (std::size_t i = 0; i < c.pauses.size(); ++i) {
      EXPECT_EQ(port_.pacing[i].pause, c.pauses[i]) << i;
      ASSERT_NE(port_.pacing[i].switchPausesLeft, nullptr);
      // Compares addresses, not amounts: the writes of one switch must share a single counter, so
      // the first entry is enough to read its final value below.
      EXPECT_EQ(port_.pacing[i].switchPausesLeft, port_.pacing[0].switchPausesLeft) << "one switch";
    }
    EXPECT_EQ(*port_.pacing[0].switchPausesLeft, Clock::duration(c.left));
  }
}

TEST_F(MatrixScriptRunnerTest, TheCommandAfterTheLastSeparatorIsSentOnceWithoutAPause) {
  // B follows the last separator, so nRepeat does not apply to it: A, pause, A, pause, B has two
  // pauses of 50 ms, the 100 ms expected below.
  const auto elapsed = Switch(RunnerScript("string sp = '|'; int nRepeat = 2; int nCmdDelay = 50;", "code = 'A|B';"));
  EXPECT_EQ(port_.sent, (Strings{"A", "A", "B"}));
  EXPECT_GE(port_.times[2] - port_.times[1], 50ms);
  EXPECT_GE(elapsed, 100ms);
  EXPECT_LT(elapsed, 30s);  // pauses far longer than asked (seconds for milliseconds), not a busy machine
}

TEST_F(MatrixScriptRunnerTest, RepeatsDefaultToOneAndZeroOrLessSendsOnceWithoutPauses) {
  auto elapsed = Switch(RunnerScript("string sp = '|'; uint nCmdDelay = 30;", "code = 'A|B|';"));
  EXPECT_EQ(port_.sent, (Strings{"A", "B"}));
  EXPECT_GE(elapsed, 60ms);

  port_.sent.clear();
  elapsed = Switch(RunnerScript("string sp = '|'; int nRepeat = -3; int nCmdDelay = 10000;", "code = 'A|B|';"));
  EXPECT_EQ(port_.sent, (Strings{"A", "B"}));
  EXPECT_LT(elapsed, 9s);  // a pause would take 10 s
}

TEST_F(MatrixScriptRunnerTest, AnEmptyCommandSendsNothingButKeepsItsPause) {
  const auto elapsed = Switch(RunnerScript("string sp = '|'; int nCmdDelay = 60;", "code = '||A|';"));
  EXPECT_EQ(port_.sent, (Strings{"A"}));
  EXPECT_GE(elapsed, 180ms);  // two empty commands and A, a pause after each
  EXPECT_EQ(host_.log->Text(), "\nswitch(ok): 41");
}

TEST_F(MatrixScriptRunnerTest, WithoutASeparatorTheWholeCodeGoesOnce) {
  Switch(RunnerScript("string sp = ''; int nRepeat = 3; int nCmdDelay = 10;", "code = 'A|B|';"));
  EXPECT_EQ(port_.sent, (Strings{"A|B|"}));
  port_.sent.clear();
  // No sp is declared, so the '^-^' in the code is sent as plain text: there is no built-in
  // separator to fall back on.
  Switch(RunnerScript("", "code = 'A^-^B';"));
  EXPECT_EQ(port_.sent, (Strings{"A^-^B"}));
  EXPECT_EQ(delay_, 0u);  // no nSwitchDelay: 0 is reported
}

TEST_F(MatrixScriptRunnerTest, OfflineDebuggingWritesNothingAndLogsWhatItWouldHaveWritten) {
  host_.SetOffline(true);
  Switch(RunnerScript("string sp = '|';", "code = 'A|B';"));
  EXPECT_TRUE(port_.sent.empty());
  EXPECT_EQ(host_.log->Text(), "\nswitch(ok): 41\nswitch(ok): 42");
}

TEST_F(MatrixScriptRunnerTest, AReleaseRunsTheScriptWithTheSwitchsArgumentsAndFailuresAreOnlyLogged) {
  const std::string script = RunnerScript("string sp = '|';",
                                    "for (uint i = 0; i < inputs.length(); ++i)"
                                    "  for (uint j = 0; j < outputs[i].length(); ++j)"
                                    "    code += inputs[i] + '>' + outputs[i][j] + '|';");
  CMatrixScriptRunner runner;
  ASSERT_TRUE(runner.Build(script));
  // The routes are written with 7 before 3 and 9 before 8, but the script sees inputs and outputs
  // in ascending order, with outputs[i] belonging to inputs[i].
  const SWITCH_ROUTES routes = {{7, {9, 8}}, {3, {1}}};
  runner.MakeCode(port_, routes, nullptr, MATRIX_MODE::kSwitch);
  // A failing port does not stop the run: the release still tries its three commands, and the
  // failures show only in the log.
  port_.succeed = false;
  runner.MakeCode(port_, routes, nullptr, MATRIX_MODE::kRelease);
  EXPECT_EQ(port_.sent, (Strings{"3>1", "7>8", "7>9", "3>1", "7>8", "7>9"}));
  EXPECT_EQ(host_.log->Text(),
            "\nswitch(ok): 33 3E 31\nswitch(ok): 37 3E 38\nswitch(ok): 37 3E 39"
            "\nrelease(failed): 33 3E 31\nrelease(failed): 37 3E 38\nrelease(failed): 37 3E 39");
}

TEST_F(MatrixScriptRunnerTest, AScriptThatDoesNotBuildSendsNothingAndIsReported) {
  DebugCapture debug;
  Switch(RunnerScript("string sp = '|';", "code = 'A|' +;"));
  EXPECT_FALSE(built_);
  EXPECT_TRUE(port_.sent.empty());
  EXPECT_EQ(delay_, 77u);
  EXPECT_NE(debug.Text().find("Build() failed."), std::string::npos);
  EXPECT_NE(debug.Text().find("script (3, "), std::string::npos);  // where the error is

  // This script has no syntax error, but make_code lacks the outputs parameter. A wrong signature
  // fails the build too and leaves the runner without a script.
  Switch("void make_code(const array<uint> &in inputs, string &out code) { code = 'A'; }");
  EXPECT_FALSE(built_);
  EXPECT_TRUE(port_.sent.empty());
  EXPECT_FALSE(runner_->HasScript());
}

TEST_F(MatrixScriptRunnerTest, AScriptThatLoopsForeverIsStoppedWithinItsRunTime) {
  DebugCapture debug;
  MATRIX_SCRIPT_LIMITS limits;
  limits.runTime = 100ms;
  // The code is already 'A' when the loop starts, yet neither it nor the delay of 5 may get out:
  // results are used only once make_code has returned.
  const auto elapsed = Switch(RunnerScript("int nSwitchDelay = 5;", "code = 'A'; while (true) {}"), limits);
  EXPECT_LT(elapsed, 30s);  // stopped at its run time, however busy the machine
  EXPECT_TRUE(port_.sent.empty());
  EXPECT_EQ(delay_, 77u);
  EXPECT_NE(debug.Text().find("Probably it timed out."), std::string::npos);

  // The runner serves the next call as before.
  runner_->MakeCode(port_, {{1, {2}}}, &delay_, MATRIX_MODE::kSwitch);
  EXPECT_TRUE(port_.sent.empty());
  ASSERT_TRUE(runner_->Build(RunnerScript("", "code = 'B';")));
  runner_->MakeCode(port_, {{1, {2}}}, &delay_, MATRIX_MODE::kSwitch);
  EXPECT_EQ(port_.sent, (Strings{"B"}));
}

TEST_F(MatrixScriptRunnerTest, AScriptExceptionSendsNothingAndIsReportedWithItsPlace) {
  DebugCapture debug;
  Switch(RunnerScript("", "code = 'A'; uint x = outputs[5][0];"));
  EXPECT_TRUE(port_.sent.empty());
  EXPECT_EQ(delay_, 77u);
  const std::string text = debug.Text();
  EXPECT_NE(text.find("The script ended with an exception.\n"), std::string::npos);
  EXPECT_NE(text.find("func: void make_code("), std::string::npos);
  EXPECT_NE(text.find("sect: script\n"), std::string::npos);
  EXPECT_NE(text.find("line: 3\n"), std::string::npos);
  EXPECT_NE(text.find("desc: Index out of bounds\n"), std::string::npos);
}

TEST_F(MatrixScriptRunnerTest, GlobalsOfAnotherTypeCountAsAbsent) {
  DebugCapture debug;
  // The globals have the right names but types the runner does not take, and they are not
  // converted. Were sp = 5 read as the text "5", the code would be cut at it; instead 'A5B' goes
  // out whole.
  Switch(RunnerScript("const int8 nCmdDelay = 100; const string nRepeat = '3'; const int sp = 5; double nSwitchDelay = 9;",
                "code = 'A5B';"));
  ASSERT_TRUE(built_);
  const auto globals = runner_->Globals();
  EXPECT_EQ(globals.sp, "");
  EXPECT_EQ(globals.cmdDelayMs, 0u);
  EXPECT_EQ(globals.repeat, 1);
  EXPECT_EQ(globals.switchDelayMs, 0u);
  EXPECT_EQ(port_.sent, (Strings{"A5B"}));
  EXPECT_NE(debug.Text().find("nRepeat has another type than expected"), std::string::npos);
}

TEST_F(MatrixScriptRunnerTest, AbsurdRepeatsAndDelaysAreClampedToTheLimits) {
  MATRIX_SCRIPT_LIMITS limits;
  limits.maxRepeat = 3;
  limits.maxCmdDelayMs = 20;
  limits.maxSwitchDelayMs = 1000;
  // The clamp gives 3 writes of A with 20 ms after each, about 60 ms. 4000000000 is too large for
  // a signed 32-bit int but valid as a uint, and comes out as the limit of 1000.
  const auto elapsed = Switch(RunnerScript("string sp = '|'; int nRepeat = 1000000; uint nCmdDelay = 600000;"
                                     " uint nSwitchDelay = 4000000000;",
                                     "code = 'A|';"),
                              limits);
  EXPECT_EQ(port_.sent, (Strings{"A", "A", "A"}));
  EXPECT_LT(elapsed, 30s);  // three pauses of 20 ms; unclamped, 30 minutes
  EXPECT_EQ(delay_, 1000u);

  // Negative delays become 0. Taken as unsigned, -1 would be huge and end up at the upper limit of
  // 1000 instead.
  Switch(RunnerScript("int nSwitchDelay = -1; int nCmdDelay = -5;", "code = 'B';"), limits);
  EXPECT_EQ(delay_, 0u);
  EXPECT_EQ(runner_->Globals().cmdDelayMs, 0u);
}

TEST_F(MatrixScriptRunnerTest, ACodeAboveTheSizeLimitIsNotSentAtAll) {
  DebugCapture debug;
  MATRIX_SCRIPT_LIMITS limits;
  limits.maxCodeBytes = 100;
  // 101 separators make 101 bytes, one above the limit. As empty commands they would write nothing
  // anyway, so the untouched delay_ and the debug text are what show the refusal.
  Switch(RunnerScript("string sp = '|';", "for (int i = 0; i < 101; ++i) code += '|';"), limits);
  EXPECT_TRUE(port_.sent.empty());
  EXPECT_EQ(delay_, 77u);
  EXPECT_NE(debug.Text().find("The script made 101 bytes"), std::string::npos);
}

}  // namespace
