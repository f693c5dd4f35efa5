// The program's link to its script process. Whatever the process does (crash, hang, ignore SIGTERM, answer
// garbage, half a frame or a frame of gigabytes, close its link and live on, chatter on standard output) the
// build or run fails with the reason, no process of it is left, and the next build takes a new one; and the
// scripts that crash the compiler, hold it for seconds or never end fail the same way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bad_matrix_scripts.h"
#include "devctrl/matrix_script_process.h"

namespace {

using namespace std::chrono_literals;
using ScriptOutcome = MATRIX_SCRIPT_OUTCOME;

// The processes this process has started that are running or not yet reaped.
std::vector<pid_t> OwnChildren() {
  std::vector<pid_t> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (pid_t pid = 0; list >> pid;) children.push_back(pid);
  }
  return children;
}

// The bound a test is about: many times what a script that ends takes, even under the sanitizers on a busy
// machine. The bounds it is not about are ample, so that only the tested one can trip.
constexpr std::chrono::milliseconds kTestedBound = 2s;
constexpr std::chrono::milliseconds kAmpleBound = 2min;

MATRIX_SCRIPT_LIMITS ScriptBounds(std::chrono::milliseconds build, std::chrono::milliseconds run) {
  MATRIX_SCRIPT_LIMITS limits;
  limits.buildTime = build;
  limits.runTime = run;
  return limits;
}

const std::string kGood = bad_matrix_scripts::MakeCode("code = 'G';");

TEST(MatrixScriptProcess, AProcessThatMisbehavesFailsItsBuildOrRunAndTheNextBuildTakesANewOne) {
  const struct {
    const char* script;  // the fake process's mode: "ok:" builds, and the rest is how its runs go
    MATRIX_SCRIPT_OUTCOME outcome;
    const char* reason;
  } cases[] = {
      {"crash", ScriptOutcome::kEnded, "the script process died with signal 4 (Illegal instruction)"},
      {"exit", ScriptOutcome::kEnded, "the script process exited with code 7"},
      {"hang", ScriptOutcome::kTimedOut, "compiling took longer than 2000 ms"},
      {"ignore-term", ScriptOutcome::kTimedOut, "compiling took longer than 2000 ms"},
      {"garbage", ScriptOutcome::kEnded, "the script process answered garbage"},
      {"huge", ScriptOutcome::kEnded, "the script process answered garbage"},
      {"wrong", ScriptOutcome::kEnded, "the script process answered garbage"},
      {"close", ScriptOutcome::kEnded, "the script process died with signal 9 (Killed)"},
      {"ok:crash", ScriptOutcome::kEnded, "the script process died with signal 4 (Illegal instruction)"},
      {"ok:hang", ScriptOutcome::kTimedOut, "make_code ran longer than 2000 ms"},
      {"ok:garbage", ScriptOutcome::kEnded, "the script process answered garbage"},
      {"ok:huge", ScriptOutcome::kEnded, "the script process answered garbage"},
      {"ok:half", ScriptOutcome::kEnded, "the script process exited with code 0"},
  };
  const std::vector<pid_t> before = OwnChildren();
  CMatrixScriptProcess process(ScriptBounds(kTestedBound, kTestedBound), ZEMB_FAKE_SCRIPT_HOST);
  for (const auto& c : cases) {
    const std::string_view script = c.script;
    const MATRIX_SCRIPT_BUILD built = process.Build(script);
    if (script.starts_with("ok:")) {
      ASSERT_TRUE(built.Ok()) << c.script << ": " << built.failure;
      const MATRIX_SCRIPT_RUN run = process.Run(SWITCH_ROUTES{{1, {2}}});
      EXPECT_EQ(run.outcome, c.outcome) << c.script;
      EXPECT_EQ(run.failure, c.reason) << c.script;
      EXPECT_EQ(run.code, "") << c.script;
      EXPECT_NE(run.report.find(c.reason), std::string::npos) << c.script << ": " << run.report;
    } else {
      EXPECT_EQ(built.outcome, c.outcome) << c.script;
      EXPECT_EQ(built.failure, c.reason) << c.script;
      EXPECT_EQ(built.notes, std::vector<std::string>{"\nThe script is not used: " + std::string(c.reason) + "\n"})
          << c.script;
    }
    EXPECT_EQ(OwnChildren(), before) << c.script << ": the process is ended and reaped";

    ASSERT_TRUE(process.Build("ok:").Ok()) << c.script;
    const MATRIX_SCRIPT_RUN next = process.Run(SWITCH_ROUTES{{1, {2}}});
    EXPECT_TRUE(next.Ok()) << c.script << ": " << next.failure;
    EXPECT_EQ(next.code, "A|B") << c.script;
    EXPECT_EQ(next.globals.sp, "|");
  }
  // What the process writes on its standard output is no answer.
  ASSERT_TRUE(process.Build("ok:print").Ok());
  EXPECT_EQ(process.Run(SWITCH_ROUTES{{1, {2}}}).code, "A|B");
}

TEST(MatrixScriptProcess, ARunAfterTheProcessWasEndedBuildsTheScriptAgainInANewOne) {
  CMatrixScriptProcess process(ScriptBounds(kAmpleBound, kTestedBound));
  ASSERT_TRUE(process.Build("uint calls = 0;" + bad_matrix_scripts::MakeCode(
                                                    "if (inputs[0] == 9) while (true) {} code = 'n' + (calls++);"))
                  .Ok());
  EXPECT_EQ(process.Run(SWITCH_ROUTES{{1, {2}}}).code, "n0");
  EXPECT_EQ(process.Run(SWITCH_ROUTES{{1, {2}}}).code, "n1");
  EXPECT_EQ(process.Run(SWITCH_ROUTES{{9, {2}}}).outcome, ScriptOutcome::kTimedOut);
  // The globals start again with the new process.
  EXPECT_EQ(process.Run(SWITCH_ROUTES{{1, {2}}}).code, "n0");

  // A run after a failed build has no script: nothing, and nothing to say.
  EXPECT_FALSE(process.Build("not a script").Ok());
  const MATRIX_SCRIPT_RUN none = process.Run(SWITCH_ROUTES{{1, {2}}});
  EXPECT_EQ(none.outcome, ScriptOutcome::kFailed);
  EXPECT_EQ(none.report, "");
}

// Only the time bounds a script is named for are tested: a crash that a sanitizer takes seconds to report on
// a busy machine must not meet the compiling bound first.
MATRIX_SCRIPT_LIMITS BoundsFor(const bad_matrix_scripts::BAD_SCRIPT& bad) {
  const auto named = [&](const char* reason) {
    return std::any_of(bad.reasons.begin(), bad.reasons.end(),
                       [&](const std::string& r) { return r.starts_with(reason); });
  };
  const bool runs = named(bad_matrix_scripts::kInitialisersBound) || named(bad_matrix_scripts::kMakeCodeBound);
  return ScriptBounds(named(bad_matrix_scripts::kCompilingBound) ? kTestedBound : kAmpleBound,
                      runs ? kTestedBound : kAmpleBound);
}

TEST(MatrixScriptProcess, ScriptsThatCrashHoldOrNeverEndFailWithTheirReasonAndTheNextScriptBuilds) {
  const std::vector<pid_t> before = OwnChildren();
  for (const auto& bad : bad_matrix_scripts::BadScripts()) {
    CMatrixScriptProcess process(BoundsFor(bad));
    ASSERT_LE(bad.script.size(), MATRIX_SCRIPT_LIMITS{}.maxTextBytes) << bad.kind;
    const MATRIX_SCRIPT_BUILD built = process.Build(bad.script);
    if (bad.atSwitch) {
      ASSERT_TRUE(built.Ok()) << bad.kind << ": " << built.failure;
      const MATRIX_SCRIPT_RUN run = process.Run(SWITCH_ROUTES{{1, {2}}});
      EXPECT_FALSE(run.Ok()) << bad.kind;
      EXPECT_NE(bad_matrix_scripts::ReasonAfter(bad, run.failure, ""), "") << bad.kind << ": " << run.failure;
      EXPECT_EQ(run.code, "") << bad.kind;
    } else {
      EXPECT_FALSE(built.Ok()) << bad.kind;
      EXPECT_NE(bad_matrix_scripts::ReasonAfter(bad, built.failure, ""), "") << bad.kind << ": " << built.failure;
    }
    ASSERT_TRUE(process.Build(kGood).Ok()) << bad.kind;
    EXPECT_EQ(process.Run(SWITCH_ROUTES{{1, {2}}}).code, "G") << bad.kind;
    process.Build("");  // ends nothing, and holds one process
    EXPECT_LE(OwnChildren().size(), before.size() + 1) << bad.kind;
  }
}

TEST(MatrixScriptProcess, ACancelFromAnotherThreadStopsTheBuildAndAllThatFollows) {
  MATRIX_SCRIPT_LIMITS limits;
  limits.runTime = std::chrono::hours(1);
  CMatrixScriptProcess process(limits);
  MATRIX_SCRIPT_BUILD built;
  const std::size_t before = OwnChildren().size();
  const std::string forever = "uint Forever() { while (true) {} return 0; } uint x = Forever();" + kGood;
  std::thread building([&] { built = process.Build(forever); });
  // Once its process runs (or after a long while, when it never comes).
  for (int i = 0; i < 6000 && OwnChildren().size() == before; ++i) std::this_thread::sleep_for(10ms);
  process.Cancel();
  building.join();
  EXPECT_EQ(built.outcome, ScriptOutcome::kEnded);
  EXPECT_EQ(built.failure, "the script process was stopped");
  EXPECT_EQ(process.Build(kGood).failure, "the script process was stopped");
}

TEST(MatrixScriptProcess, AProgramThatCannotBeStartedFailsTheBuildWithTheReason) {
  CMatrixScriptProcess process(ScriptBounds(kTestedBound, kTestedBound), "/nonexistent/zemb_script_host");
  const MATRIX_SCRIPT_BUILD built = process.Build(kGood);
  EXPECT_EQ(built.outcome, ScriptOutcome::kEnded);
  EXPECT_EQ(built.failure,
            "the script process /nonexistent/zemb_script_host could not be started: No such file or directory");
  EXPECT_TRUE(built.transient);  // it may be there at the next try
}

}  // namespace
