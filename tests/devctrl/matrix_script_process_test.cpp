// The program's link to a script process. Whatever the process does (crash, abort, hang, spin, stop, ignore
// SIGTERM, answer garbage, half a frame, a frame of gigabytes, an answer out of turn or twice, values beyond
// the limits the process applies, close its link and live on, chatter on standard output) the build or run
// fails with the reason, no process of it is left, and the next build takes a new one; only what the script
// caused is not transient: neither a fault signal another process sends nor a process without a thread to
// compile on is. The scripts that crash the compiler, hold it for seconds or never end fail the same way.
// A process holds the engines of several models and lets the one used longest ago go when it is full; one
// that died while it waited is seen before it is used.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "bad_matrix_scripts.h"
#include "devctrl/matrix_script_process.h"
#include "devctrl_fixtures.h"
#include "platform/stop_latch.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using ScriptOutcome = MATRIX_SCRIPT_OUTCOME;

using devctrl_test::NewChild;
using devctrl_test::OwnChildren;

// The bound a test is about: many times what a script that ends takes, even under the sanitizers on a busy
// machine. The bounds it is not about are ample, so that only the tested one can trip.
constexpr std::chrono::milliseconds kTestedBound = 2s;
constexpr std::chrono::milliseconds kAmpleBound = 2min;
// A processor-time bound that a spinning process reaches long before the clock's bound, however busy the
// machine.
constexpr std::uint32_t kAmpleWall = 100;

MATRIX_SCRIPT_LIMITS ScriptBounds(std::chrono::milliseconds build, std::chrono::milliseconds run,
                                  std::uint32_t wallFactor = kAmpleWall) {
  MATRIX_SCRIPT_LIMITS limits;
  limits.buildTime = build;
  limits.runTime = run;
  limits.wallFactor = wallFactor;
  return limits;
}

const std::string kGood = bad_matrix_scripts::MakeCode("code = 'G';");
constexpr SCRIPT_MODEL kModel = 1;

struct MISBEHAVIOUR {
  const char* script;  // the fake process's mode: "ok:" builds, and the rest is how its runs go
  MATRIX_SCRIPT_OUTCOME outcome;
  const char* reason;  // the reason, or how it begins when it ends with "..."
  bool transient;
  MATRIX_SCRIPT_LIMITS limits = ScriptBounds(kTestedBound, kTestedBound, 1);
};

bool ReasonIs(const std::string& reason, std::string_view expected) {
  if (expected.ends_with("...")) return reason.starts_with(expected.substr(0, expected.size() - 3));
  return reason == expected;
}

TEST(MatrixScriptProcess, AProcessThatMisbehavesFailsItsBuildOrRunAndTheNextBuildTakesANewOne) {
  const MATRIX_SCRIPT_LIMITS spinning = ScriptBounds(300ms, 300ms);
  const MISBEHAVIOUR cases[] = {
      {"crash", ScriptOutcome::kEnded, "the script process died with signal 4 (Illegal instruction)", false},
      {"abort", ScriptOutcome::kEnded, "the script process died with signal 6 (Aborted)", false},
      {"exit", ScriptOutcome::kEnded, "the script process exited with code 7", true},
      {"killed", ScriptOutcome::kEnded, "the script process died with signal 9 (Killed)", true},
      {"hang", ScriptOutcome::kTimedOut, "compiling did not end within 2000 ms, with ...", true},
      {"ignore-term", ScriptOutcome::kTimedOut, "compiling did not end within 2000 ms, with ...", true},
      {"stop", ScriptOutcome::kTimedOut, "compiling did not end within 2000 ms, with ...", true},
      {"spin", ScriptOutcome::kTimedOut, "compiling took longer than 300 ms", false, spinning},
      {"garbage", ScriptOutcome::kEnded, "the script process answered garbage", true},
      {"huge", ScriptOutcome::kEnded, "the script process answered garbage", true},
      {"wrong", ScriptOutcome::kEnded, "the script process answered garbage", true},
      {"stale-compiled", ScriptOutcome::kEnded, "the script process answered out of turn", true},
      {"stale-built", ScriptOutcome::kEnded, "the script process answered out of turn", true},
      {"close", ScriptOutcome::kEnded, "the script process died with signal 9 (Killed)", true},
      {"beyond:repeat", ScriptOutcome::kEnded,
       "the script process answered garbage (2147483647 repetitions, more than 10)", true},
      {"beyond:pause", ScriptOutcome::kEnded,
       "the script process answered garbage (4294967295 ms of pause, more than 10000)", true},
      {"beyond:delay", ScriptOutcome::kEnded,
       "the script process answered garbage (10001 ms of switch delay, more than 10000)", true},
      {"beyond:separator", ScriptOutcome::kEnded,
       "the script process answered garbage (2097152 bytes of separator, more than 1048576)", true},
      {"beyond:failure", ScriptOutcome::kEnded,
       "the script process answered garbage (an outcome that its reason contradicts)", true},
      {"ok:crash", ScriptOutcome::kEnded, "the script process died with signal 4 (Illegal instruction)", false},
      {"ok:abort", ScriptOutcome::kEnded, "the script process died with signal 6 (Aborted)", false},
      {"ok:killed", ScriptOutcome::kEnded, "the script process died with signal 9 (Killed)", true},
      {"ok:hang", ScriptOutcome::kTimedOut, "make_code did not end within 2000 ms, with ...", true},
      {"ok:stop", ScriptOutcome::kTimedOut, "make_code did not end within 2000 ms, with ...", true},
      {"ok:spin", ScriptOutcome::kTimedOut, "make_code ran longer than 300 ms", false, spinning},
      {"ok:garbage", ScriptOutcome::kEnded, "the script process answered garbage", true},
      {"ok:huge", ScriptOutcome::kEnded, "the script process answered garbage", true},
      {"ok:half", ScriptOutcome::kEnded, "the script process exited with code 0", true},
      {"ok:stale", ScriptOutcome::kEnded, "the script process answered out of turn", true},
      {"ok:long-code", ScriptOutcome::kEnded,
       "the script process answered garbage (1048577 bytes of code, more than 1048576)", true},
      {"ok:ended", ScriptOutcome::kEnded, "the script process answered garbage (an outcome only the program gives)",
       true},
      {"ok:failed-code", ScriptOutcome::kEnded, "the script process answered garbage (code from a run that failed)",
       true},
  };
  const std::vector<pid_t> before = OwnChildren();
  CMatrixScriptProcess process(ZEMB_FAKE_SCRIPT_HOST);
  for (const auto& c : cases) {
    const std::string_view script = c.script;
    const MATRIX_SCRIPT_BUILD built = process.Build(kModel, script, c.limits);
    if (script.starts_with("ok:")) {
      ASSERT_TRUE(built.Ok()) << c.script << ": " << built.failure;
      const MATRIX_SCRIPT_RUN run = process.Run(kModel, SWITCH_ROUTES{{1, {2}}});
      EXPECT_EQ(run.outcome, c.outcome) << c.script;
      EXPECT_TRUE(ReasonIs(run.failure, c.reason)) << c.script << ": " << run.failure;
      EXPECT_EQ(run.transient, c.transient) << c.script;
      EXPECT_EQ(run.code, "") << c.script;
      EXPECT_NE(run.report.find(run.failure), std::string::npos) << c.script << ": " << run.report;
    } else {
      EXPECT_EQ(built.outcome, c.outcome) << c.script;
      EXPECT_TRUE(ReasonIs(built.failure, c.reason)) << c.script << ": " << built.failure;
      EXPECT_EQ(built.transient, c.transient) << c.script;
      EXPECT_EQ(built.notes, std::vector<std::string>{"\nThe script is not used: " + built.failure + "\n"}) << c.script;
    }
    EXPECT_FALSE(process.Holds(kModel)) << c.script;
    EXPECT_EQ(OwnChildren(), before) << c.script << ": the process is ended and reaped";

    ASSERT_TRUE(process.Build(kModel, "ok:", c.limits).Ok()) << c.script;
    const MATRIX_SCRIPT_RUN next = process.Run(kModel, SWITCH_ROUTES{{1, {2}}});
    EXPECT_TRUE(next.Ok()) << c.script << ": " << next.failure;
    EXPECT_EQ(next.code, "A|B") << c.script;
    EXPECT_EQ(next.globals.sp, "|");
  }
  // What the process writes on its standard output is no answer.
  ASSERT_TRUE(process.Build(kModel, "ok:print", ScriptBounds(kTestedBound, kTestedBound)).Ok());
  EXPECT_EQ(process.Run(kModel, SWITCH_ROUTES{{1, {2}}}).code, "A|B");
}

TEST(MatrixScriptProcess, AnAnswerTooManyEndsTheProcessBeforeItIsUsedAgain) {
  devctrl_test::DebugCapture debug;
  CMatrixScriptProcess process(ZEMB_FAKE_SCRIPT_HOST);
  const MATRIX_SCRIPT_LIMITS limits = ScriptBounds(kTestedBound, kTestedBound);
  ASSERT_TRUE(process.Build(kModel, "ok:twice", limits).Ok());
  EXPECT_EQ(process.Run(kModel, SWITCH_ROUTES{{1, {2}}}).code, "A|B");
  // The second answer is no answer to what comes next.
  EXPECT_FALSE(process.Holds(kModel));
  EXPECT_NE(debug.Text().find("The script process ended while it waited (the script process wrote what no one asked "
                              "for); its scripts are built again before their next switch."),
            std::string::npos)
      << debug.Text();
  const MATRIX_SCRIPT_RUN none = process.Run(kModel, SWITCH_ROUTES{{1, {2}}});
  EXPECT_EQ(none.outcome, ScriptOutcome::kFailed);
  EXPECT_EQ(none.report, "") << "nothing held, nothing run";
  ASSERT_TRUE(process.Build(kModel, "ok:", limits).Ok());
  EXPECT_EQ(process.Run(kModel, SWITCH_ROUTES{{1, {2}}}).code, "A|B");
}

using devctrl_test::CountingScript;

TEST(MatrixScriptProcess, EachModelHasAnEngineOfItsOwnAndTheOneUsedLongestAgoMakesRoom) {
  CMatrixScriptProcess process(MatrixScriptHostProgram(), 2);
  const MATRIX_SCRIPT_LIMITS limits = ScriptBounds(kAmpleBound, kAmpleBound);
  const std::vector<pid_t> before = OwnChildren();
  ASSERT_TRUE(process.Build(1, CountingScript("a"), limits).Ok());
  ASSERT_TRUE(process.Build(2, CountingScript("b"), limits).Ok());
  EXPECT_EQ(process.Run(1, SWITCH_ROUTES{{1, {2}}}).code, "a0");
  EXPECT_EQ(process.Run(2, SWITCH_ROUTES{{1, {2}}}).code, "b0");
  EXPECT_EQ(process.Run(1, SWITCH_ROUTES{{1, {2}}}).code, "a1");
  EXPECT_EQ(OwnChildren().size(), before.size() + 1) << "one process for both";

  // Full: the third model's build makes room by letting the second go, used longest ago.
  const MATRIX_SCRIPT_BUILD third = process.Build(3, CountingScript("c"), limits);
  ASSERT_TRUE(third.Ok()) << third.failure;
  EXPECT_TRUE(process.Holds(1));
  EXPECT_FALSE(process.Holds(2));
  EXPECT_TRUE(process.Holds(3));
  EXPECT_EQ(process.Run(2, SWITCH_ROUTES{{1, {2}}}).outcome, ScriptOutcome::kFailed);
  EXPECT_EQ(process.Run(1, SWITCH_ROUTES{{1, {2}}}).code, "a2");
  EXPECT_EQ(process.Run(3, SWITCH_ROUTES{{1, {2}}}).code, "c0");

  // A build that fails takes the model's engine with it; a forgotten one is gone too.
  EXPECT_FALSE(process.Build(1, "not a script", limits).Ok());
  EXPECT_FALSE(process.Holds(1));
  process.Forget(3);
  EXPECT_FALSE(process.Holds(3));
  ASSERT_TRUE(process.Build(2, CountingScript("b"), limits).Ok());
  EXPECT_EQ(process.Run(2, SWITCH_ROUTES{{1, {2}}}).code, "b0") << "its globals start anew";
  EXPECT_EQ(OwnChildren().size(), before.size() + 1);
}

TEST(MatrixScriptProcess, AProcessKilledWhileItWaitsIsSeenBeforeItIsUsed) {
  devctrl_test::DebugCapture debug;
  CMatrixScriptProcess process;
  const MATRIX_SCRIPT_LIMITS limits = ScriptBounds(kAmpleBound, kAmpleBound);
  const std::vector<pid_t> before = OwnChildren();
  ASSERT_TRUE(process.Build(1, CountingScript("a"), limits).Ok());
  ASSERT_TRUE(process.Build(2, CountingScript("b"), limits).Ok());
  const pid_t child = NewChild(before);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  // Once it is gone (a zombie until reaped), neither engine is held.
  const auto giveUp = std::chrono::steady_clock::now() + 120s;
  while (process.Holds(1) && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(process.Holds(1));
  EXPECT_FALSE(process.Holds(2));
  EXPECT_NE(debug.Text().find("The script process ended while it waited (the script process died with signal 9 "
                              "(Killed))"),
            std::string::npos)
      << debug.Text();
  EXPECT_EQ(OwnChildren(), before) << "reaped";
  ASSERT_TRUE(process.Build(1, CountingScript("a"), limits).Ok());
  EXPECT_EQ(process.Run(1, SWITCH_ROUTES{{1, {2}}}).code, "a0");
}

TEST(MatrixScriptProcess, AScriptThatUsesUpItsTimeFailsByItselfAndAStoppedProcessDoesNot) {
  const std::string endless = bad_matrix_scripts::MakeCode("code = 'A'; while (true) {}");
  CMatrixScriptProcess process;
  const std::vector<pid_t> before = OwnChildren();
  ASSERT_TRUE(process.Build(kModel, endless, ScriptBounds(kAmpleBound, 300ms)).Ok());
  const MATRIX_SCRIPT_RUN own = process.Run(kModel, SWITCH_ROUTES{{1, {2}}});
  EXPECT_EQ(own.outcome, ScriptOutcome::kTimedOut);
  EXPECT_EQ(own.failure, "make_code ran longer than 300 ms");
  EXPECT_FALSE(own.transient);

  // The same script in a process stopped from outside gets no processor time: the clock's bound ends it.
  ASSERT_TRUE(process.Build(kModel, endless, ScriptBounds(kAmpleBound, kTestedBound, 1)).Ok());
  const pid_t child = NewChild(before);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::kill(child, SIGSTOP), 0);
  const MATRIX_SCRIPT_RUN stopped = process.Run(kModel, SWITCH_ROUTES{{1, {2}}});
  EXPECT_EQ(stopped.outcome, ScriptOutcome::kTimedOut);
  EXPECT_TRUE(stopped.failure.starts_with("make_code did not end within 2000 ms, with ")) << stopped.failure;
  EXPECT_TRUE(stopped.transient);
  EXPECT_EQ(OwnChildren(), before);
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

TEST(MatrixScriptProcess, ScriptsThatCrashHoldOrNeverEndFailByThemselvesWithTheirReasonAndTheNextScriptBuilds) {
  const std::vector<pid_t> before = OwnChildren();
  for (const auto& bad : bad_matrix_scripts::BadScripts()) {
    CMatrixScriptProcess process;
    const MATRIX_SCRIPT_LIMITS limits = BoundsFor(bad);
    ASSERT_LE(bad.script.size(), MATRIX_SCRIPT_LIMITS{}.maxTextBytes) << bad.kind;
    const MATRIX_SCRIPT_BUILD built = process.Build(kModel, bad.script, limits);
    if (bad.atSwitch) {
      ASSERT_TRUE(built.Ok()) << bad.kind << ": " << built.failure;
      const MATRIX_SCRIPT_RUN run = process.Run(kModel, SWITCH_ROUTES{{1, {2}}});
      EXPECT_FALSE(run.Ok()) << bad.kind;
      EXPECT_NE(bad_matrix_scripts::ReasonAfter(bad, run.failure, ""), "") << bad.kind << ": " << run.failure;
      EXPECT_FALSE(run.transient) << bad.kind;
      EXPECT_EQ(run.code, "") << bad.kind;
    } else {
      EXPECT_FALSE(built.Ok()) << bad.kind;
      EXPECT_NE(bad_matrix_scripts::ReasonAfter(bad, built.failure, ""), "") << bad.kind << ": " << built.failure;
      EXPECT_FALSE(built.transient) << bad.kind;
    }
    ASSERT_TRUE(process.Build(kModel, kGood, limits).Ok()) << bad.kind;
    EXPECT_EQ(process.Run(kModel, SWITCH_ROUTES{{1, {2}}}).code, "G") << bad.kind;
    process.Build(kModel, "", limits);  // ends nothing, and holds one process
    EXPECT_LE(OwnChildren().size(), before.size() + 1) << bad.kind;
  }
}

TEST(MatrixScriptProcess, AFaultSignalThatAnotherProcessSendsIsNoFaultOfTheScript) {
  MATRIX_SCRIPT_LIMITS limits;
  limits.runTime = std::chrono::hours(1);
  const std::string forever = "uint Forever() { while (true) {} return 0; } uint x = Forever();" + kGood;
  const struct {
    int signal;
    const char* failure;
  } cases[] = {
      {SIGSEGV, "the script process was sent signal 11 (Segmentation fault) by another process"},
      {SIGABRT, "the script process was sent signal 6 (Aborted) by another process"},
      {SIGBUS, "the script process was sent signal 7 (Bus error) by another process"},
      {SIGILL, "the script process was sent signal 4 (Illegal instruction) by another process"},
      {SIGFPE, "the script process was sent signal 8 (Floating point exception) by another process"},
      {SIGTRAP, "the script process was sent signal 5 (Trace/breakpoint trap) by another process"},
      {SIGSYS, "the script process was sent signal 31 (Bad system call) by another process"},
  };
  for (const auto& c : cases) {
    CMatrixScriptProcess process;
    const std::vector<pid_t> before = OwnChildren();
    MATRIX_SCRIPT_BUILD built;
    std::thread building([&] { built = process.Build(kModel, forever, limits); });
    // Sent once the process sorts the signal: before, it would die of it as of a fault of its own.
    const pid_t child = devctrl_test::NewChildRunning(before, MatrixScriptHostProgram());
    const bool sorting = child > 0 && devctrl_test::WaitUntilSortsFaultSignals(child);
    if (sorting) {
      ::kill(child, c.signal);
    } else {
      process.Cancel();
    }
    building.join();
    ASSERT_TRUE(sorting) << c.failure;
    EXPECT_EQ(built.outcome, ScriptOutcome::kEnded) << c.failure;
    EXPECT_EQ(built.failure, c.failure);
    EXPECT_TRUE(built.transient) << c.failure;
    EXPECT_EQ(OwnChildren(), before) << c.failure;
    ASSERT_TRUE(process.Build(kModel, kGood, limits).Ok()) << c.failure;
    EXPECT_EQ(process.Run(kModel, SWITCH_ROUTES{{1, {2}}}).code, "G") << c.failure;
  }
}

// The dynamic loader exits with 127 when a library the process needs is missing, as a shell does for a program
// it does not find: that is what the failure is named for, never a signal sent from outside.
TEST(MatrixScriptProcess, AProcessTheSystemCannotLoadIsNamedForThat) {
  const std::vector<pid_t> before = OwnChildren();
  CMatrixScriptProcess process(ZEMB_UNLOADABLE_SCRIPT_HOST);
  const MATRIX_SCRIPT_BUILD built = process.Build(kModel, kGood, ScriptBounds(kAmpleBound, kAmpleBound));
  EXPECT_EQ(built.outcome, ScriptOutcome::kEnded);
  EXPECT_EQ(built.failure, "the script process exited with code 127 (it could not be loaded or run: a library or "
                           "program it needs may be missing)");
  EXPECT_TRUE(built.transient);
  EXPECT_EQ(OwnChildren(), before);
}

TEST(MatrixScriptProcess, AProcessWithoutAThreadToCompileOnFailsTheBuildTransiently) {
  // Both programs where a user without rights reaches them: as root the process runs as nobody.
  test_support::TempFolder temp;
  using std::filesystem::perms;
  std::filesystem::permissions(temp.Path(), perms::owner_all | perms::group_read | perms::group_exec |
                                                perms::others_read | perms::others_exec);
  const std::filesystem::path launcher = temp.Path() / "threadless_script_host";
  std::filesystem::copy_file(ZEMB_THREADLESS_SCRIPT_HOST, launcher);
  std::filesystem::copy_file(MatrixScriptHostProgram(), temp.Path() / "zemb_script_host");
  CMatrixScriptProcess process(launcher);
  const MATRIX_SCRIPT_BUILD built = process.Build(kModel, kGood, ScriptBounds(kAmpleBound, kAmpleBound));
  if (built.failure == "the script process exited with code 126") GTEST_SKIP() << "the process limit holds no one";
  EXPECT_EQ(built.outcome, ScriptOutcome::kFailed);
  EXPECT_EQ(built.failure, "no thread to compile the script on");
  EXPECT_TRUE(built.transient);
  EXPECT_EQ(built.notes, std::vector<std::string>{"\nThe script is not used: no thread to compile the script on\n"});
}

TEST(MatrixScriptProcess, AnInterruptStopsOnlyTheModelsExchange) {
  MATRIX_SCRIPT_LIMITS limits;
  limits.runTime = std::chrono::hours(1);
  CMatrixScriptProcess process;
  const std::string forever = "uint Forever() { while (true) {} return 0; } uint x = Forever();" + kGood;
  const std::vector<pid_t> before = OwnChildren();
  MATRIX_SCRIPT_BUILD built;
  std::thread building([&] { built = process.Build(1, forever, limits); });
  ASSERT_GT(NewChild(before), 0);
  // Its exchange may not have begun yet: then it fails as it begins.
  process.Interrupt(1);
  building.join();
  EXPECT_EQ(built.failure, "the script process was stopped");
  EXPECT_TRUE(built.transient);
  EXPECT_EQ(process.Build(1, kGood, limits).failure, "the script process was stopped") << "for good, for that model";
  ASSERT_TRUE(process.Build(2, kGood, limits).Ok());
  EXPECT_EQ(process.Run(2, SWITCH_ROUTES{{1, {2}}}).code, "G");
}

TEST(MatrixScriptProcess, ACancelFromAnotherThreadStopsTheBuildAndAllThatFollows) {
  MATRIX_SCRIPT_LIMITS limits;
  limits.runTime = std::chrono::hours(1);
  CMatrixScriptProcess process;
  MATRIX_SCRIPT_BUILD built;
  const std::vector<pid_t> before = OwnChildren();
  const std::string forever = "uint Forever() { while (true) {} return 0; } uint x = Forever();" + kGood;
  std::thread building([&] { built = process.Build(kModel, forever, limits); });
  ASSERT_GT(NewChild(before), 0);
  process.Cancel();
  building.join();
  EXPECT_EQ(built.outcome, ScriptOutcome::kEnded);
  EXPECT_EQ(built.failure, "the script process was stopped");
  EXPECT_EQ(process.Build(2, kGood, limits).failure, "the script process was stopped");
}

TEST(MatrixScriptProcess, TheProgramsEndCutsShortWhatIsUnderWayAndFailsAllThatFollows) {
  test_support::TempFolder temp;
  const std::filesystem::path silent = temp.Path() / "script_host_silent";
  std::filesystem::create_symlink(ZEMB_FAKE_SCRIPT_HOST, silent);
  MATRIX_SCRIPT_LIMITS limits;
  limits.buildTime = std::chrono::hours(1);
  limits.runTime = std::chrono::hours(1);
  const struct {
    const char* what;
    std::filesystem::path program;
    std::string script;
    bool run;  // the script builds, and its run is under way
  } cases[] = {
      {"a start", silent, "ok:", false},
      {"a build", MatrixScriptHostProgram(),
       "uint Forever() { while (true) {} return 0; } uint x = Forever();" + kGood, false},
      {"a run", MatrixScriptHostProgram(), bad_matrix_scripts::MakeCode("code = 'A'; while (true) {}"), true},
  };
  for (const auto& c : cases) {
    const auto stop = std::make_shared<platform::StopLatch>();
    CMatrixScriptProcess process(c.program, CMatrixScriptProcess::kDefaultEngines, stop);
    const std::vector<pid_t> before = OwnChildren();
    if (c.run) {
      ASSERT_TRUE(process.Build(kModel, c.script, limits).Ok()) << c.what;
    }
    const pid_t child = c.run ? NewChild(before) : -1;
    MATRIX_SCRIPT_OUTCOME outcome{};
    std::string failure;
    bool transient = false;
    std::thread working([&] {
      if (c.run) {
        const MATRIX_SCRIPT_RUN run = process.Run(kModel, SWITCH_ROUTES{{1, {2}}});
        std::tie(outcome, failure, transient) = std::tie(run.outcome, run.failure, run.transient);
      } else {
        const MATRIX_SCRIPT_BUILD built = process.Build(kModel, c.script, limits, std::chrono::hours(1));
        std::tie(outcome, failure, transient) = std::tie(built.outcome, built.failure, built.transient);
      }
    });
    // Under way: the process started, or its run uses the processor.
    const bool underWay = c.run ? devctrl_test::WaitUntilBusy(child) : NewChild(before) > 0;
    const auto stopped = std::chrono::steady_clock::now();
    stop->Set();
    working.join();
    const auto took = std::chrono::steady_clock::now() - stopped;
    EXPECT_TRUE(underWay) << c.what;
    EXPECT_LT(took, 1500ms) << c.what;
    EXPECT_EQ(outcome, ScriptOutcome::kEnded) << c.what;
    EXPECT_EQ(failure, "the program is ending") << c.what;
    EXPECT_TRUE(transient) << c.what;
    EXPECT_EQ(OwnChildren(), before) << c.what << ": the process is ended";
    const MATRIX_SCRIPT_BUILD later = process.Build(kModel, kGood, limits);
    EXPECT_EQ(later.failure, "the program is ending") << c.what;
    EXPECT_EQ(OwnChildren(), before) << c.what << ": no process is started";
  }
}

TEST(MatrixScriptProcess, AProcessIsEndedAtOnceWhenTheLinkGoesWhateverItIsBusyWith) {
  const std::vector<pid_t> before = OwnChildren();
  auto process = std::make_unique<CMatrixScriptProcess>(ZEMB_FAKE_SCRIPT_HOST);
  ASSERT_TRUE(process->Build(kModel, "ok:forget-hang", ScriptBounds(kAmpleBound, kAmpleBound)).Ok());
  process->Forget(kModel);  // which it never gets done with
  const auto ending = std::chrono::steady_clock::now();
  process.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, 1500ms);
  EXPECT_EQ(OwnChildren(), before);
}

TEST(MatrixScriptProcess, AProgramThatCannotBeStartedOrNeverSaysHelloFailsTheBuildTransiently) {
  CMatrixScriptProcess missing("/nonexistent/zemb_script_host");
  const MATRIX_SCRIPT_BUILD built = missing.Build(kModel, kGood, ScriptBounds(kTestedBound, kTestedBound));
  EXPECT_EQ(built.outcome, ScriptOutcome::kEnded);
  EXPECT_EQ(built.failure,
            "the script process /nonexistent/zemb_script_host could not be started: No such file or directory");
  EXPECT_TRUE(built.transient);  // it may be there at the next try

  test_support::TempFolder temp;
  const std::filesystem::path silent = temp.Path() / "script_host_silent";
  std::filesystem::create_symlink(ZEMB_FAKE_SCRIPT_HOST, silent);
  CMatrixScriptProcess mute(silent);
  const MATRIX_SCRIPT_BUILD unanswered = mute.Build(kModel, "ok:", ScriptBounds(kTestedBound, kTestedBound), 500ms);
  EXPECT_EQ(unanswered.failure, "the script process did not start within 500 ms");
  EXPECT_TRUE(unanswered.transient);
}

}  // namespace
