// The matrices of one model share its script: one build, one process, one set of globals. Builds run beside
// the attach that asks for them; a switch waits for the build under way. A model whose script fails is named
// with the reason in the debug output and on the status line, until its script works; a switch that its script's
// process did not serve in time is told on its matrix's line as not sent.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "bad_matrix_scripts.h"
#include "core/device_records.h"
#include "core/type_codes.h"
#include "devctrl/default_controller.h"
#include "devctrl/matrix_script_process.h"
#include "devctrl_fixtures.h"
#include "sim/matrix_net_sim.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using bad_matrix_scripts::MakeCode;
using devctrl_test::DebugCapture;
using devctrl_test::ScopedHost;
using platform::DeviceFault;
using platform::DeviceKind;

LORQ_RESOURCE_PTR ModelMatrix(int number, const std::string& model, const std::string& control) {
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->oid = "ZEMB_MATRIX.m" + std::to_string(number);
  matrix->type = restype::kMatrix;
  matrix->name = "m" + std::to_string(number);
  matrix->model = model;
  matrix->ctrlstring = control;
  return matrix;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Twenty matrices of each model, attached one after the other as the start attaches them.
std::vector<std::unique_ptr<CDefaultController>> Matrices(const std::string& model, const std::string& control,
                                                          DEFAULT_CONTROLLER_OPTIONS options = {}) {
  std::vector<std::unique_ptr<CDefaultController>> matrices;
  for (int i = 0; i < 20; ++i) {
    matrices.push_back(std::make_unique<CDefaultController>(options));
    matrices.back()->Attach(ModelMatrix(i, model, control));
  }
  return matrices;
}

TEST(MatrixModelScripts, TwentyMatricesOfOneModelShareOneBuildAndOneSetOfGlobals) {
  ScopedHost host;
  host.SetScript("Counter", "uint calls = 0;" + MakeCode("code = 'n' + (calls++);"));
  host.SetScript("Broken", MakeCode("code = 'A' +;"));
  DebugCapture debug;
  sim::MatrixUdpSimulator matrix;
  const auto counters = Matrices("Counter", matrix.ControlString());
  const auto broken = Matrices("Broken", matrix.ControlString());
  for (const auto& controller : broken) EXPECT_FALSE(controller->ScriptReady());
  EXPECT_EQ(Occurrences(debug.Text(), "The switch script of matrix model \"Broken\" is not used (it does not compile)"), 1u)
      << debug.Text();

  // The first matrix and the last count on in one script.
  counters.front()->Switch({{1, {2}}}, 0, nullptr);
  counters.back()->Switch({{1, {2}}}, 0, nullptr);
  counters[7]->Release({{1, {2}}}, 0);
  ASSERT_TRUE(matrix.Log().WaitForFrames(3, 60s));
  std::vector<std::string> datagrams;
  for (const auto& frame : matrix.Log().Frames()) datagrams.emplace_back(frame.bytes.begin(), frame.bytes.end());
  EXPECT_EQ(datagrams, (std::vector<std::string>{"n0", "n1", "n2"}));
}

// One script for a model in any case, of any length, while a runner holds it; another for other limits.
TEST(MatrixModelScripts, AModelHasOneScriptInAnyCaseForEachSetOfLimits) {
  CMatrixModelScripts scripts;
  const MATRIX_SCRIPT_LIMITS limits;
  MATRIX_SCRIPT_LIMITS other;
  other.runTime *= 2;
  const std::string longModel = "Long" + std::string(1 << 20, 'm');
  auto first = scripts.For(longModel, limits);
  EXPECT_EQ(first->Model(), longModel);
  EXPECT_EQ(scripts.For("LONG" + std::string(1 << 20, 'M'), limits), first);
  EXPECT_NE(scripts.For(longModel + "2", limits), first);
  const auto otherLimits = scripts.For(longModel, other);
  EXPECT_NE(otherLimits, first);
  EXPECT_EQ(scripts.For("long" + std::string(1 << 20, 'm'), other), otherLimits);
  const auto shorter = scripts.For("long", limits);
  EXPECT_NE(shorter, first);
  EXPECT_EQ(scripts.For("Long", limits), shorter);
  // Held by no one, a model's script is made anew, under the spelling asked then.
  first.reset();
  const std::string upper = "LONG" + std::string(1 << 20, 'M');
  EXPECT_EQ(scripts.For(upper, limits)->Model(), upper);
  EXPECT_NE(scripts.For("", limits), scripts.For("", limits));
}

TEST(MatrixModelScripts, AnAttachDoesNotWaitForTheBuildAndDeletedMatricesStopIt) {
  ScopedHost host;
  host.SetScript("Slow", "uint Forever() { while (true) {} return 0; } uint x = Forever();" + MakeCode("code = 'A';"));
  DebugCapture debug;
  DEFAULT_CONTROLLER_OPTIONS options;
  options.scriptLimits.runTime = std::chrono::hours(1);
  {
    const auto matrices = Matrices("Slow", "UDP://127.0.0.1:9", options);
    // The build has an hour for the initialiser that never ends: all twenty attaches came back before it.
    EXPECT_EQ(debug.Text().find("The switch script of matrix model \"Slow\""), std::string::npos);
  }
  // Gone with its matrices, the build ended without a word.
  EXPECT_EQ(debug.Text().find("The switch script of matrix model \"Slow\""), std::string::npos) << debug.Text();
}

TEST(MatrixModelScripts, ASwitchWaitsForTheBuildUnderWay) {
  ScopedHost host;
  host.SetScript("Patient", "uint Wait() { uint start = GetSystemTime(); while (GetSystemTime() - start < 300) {} "
                            "return 0; } uint waited = Wait();" + MakeCode("code = 'W';"));
  DEFAULT_CONTROLLER_OPTIONS options;
  options.scriptLimits.runTime = std::chrono::minutes(2);
  sim::MatrixUdpSimulator matrix;
  CDefaultController controller(options);
  controller.Attach(ModelMatrix(1, "Patient", matrix.ControlString()));
  controller.Switch({{1, {2}}}, 0, nullptr);
  ASSERT_TRUE(matrix.Log().WaitForFrames(1, 60s));
  EXPECT_EQ(matrix.Log().Bytes(), sim::Bytes("W"));
}

// A pool whose processes are of that program, trying again after failures the script did not cause at once
// the first time and then after firstPause.
MATRIX_SCRIPT_POOL_OPTIONS PoolOf(std::filesystem::path program, std::chrono::milliseconds firstPause = 0ms) {
  MATRIX_SCRIPT_POOL_OPTIONS options;
  options.program = std::move(program);
  options.retryFirst = firstPause;
  return options;
}

// Limits under which only an endless initialiser meets a bound, by using up its processor time: a crash must
// not meet the compiling bound on a busy machine.
DEFAULT_CONTROLLER_OPTIONS SelfFailureLimits() {
  DEFAULT_CONTROLLER_OPTIONS options;
  options.scriptLimits.buildTime = std::chrono::minutes(2);
  options.scriptLimits.runTime = 300ms;
  options.scriptLimits.wallFactor = 1000;
  return options;
}

// Scripts that fail by themselves under those limits: {model, script}.
std::vector<std::pair<const char*, std::string>> SelfFailingScripts() {
  const std::string good = MakeCode("code = 'A';");
  return {{"Faulty", MakeCode("code = 'A' +;")},
          {"Crashing", "class " + std::string(100, 'C') + " {}" + good},
          {"Late", "uint Forever() { while (true) {} return 0; } uint x = Forever();" + good}};
}

TEST(MatrixModelScripts, AScriptThatFailedByItselfIsNotBuiltAgainButOneThatFailedForAnotherReasonIs) {
  const DEFAULT_CONTROLLER_OPTIONS options = SelfFailureLimits();
  const std::string good = MakeCode("code = 'A';");
  struct CASE {
    const char* model;
    std::string script;
    MATRIX_SCRIPT_POOL_OPTIONS pool;
    std::size_t builds;  // after the attach and three stores of the same text
  };
  std::vector<CASE> cases;
  for (const auto& [model, script] : SelfFailingScripts()) cases.push_back({model, script, {}, 1});
  // The script process could not be started: tried again each time, and only once after the first failure
  // when the pause after it is long.
  cases.push_back({"Unstarted", good, PoolOf("/nonexistent/zemb_script_host"), 4});
  cases.push_back({"Paused", good, PoolOf("/nonexistent/zemb_script_host", std::chrono::hours(1)), 2});
  for (const auto& c : cases) {
    ScopedHost host(c.pool);
    DebugCapture debug;
    host.SetScript(c.model, c.script);
    CDefaultController controller(options);
    controller.Attach(ModelMatrix(1, c.model, "UDP://127.0.0.1:9"));
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(controller.ScriptReady()) << c.model;
      controller.SetScript(c.script);
    }
    EXPECT_FALSE(controller.ScriptReady()) << c.model;
    EXPECT_EQ(Occurrences(debug.Text(), "The switch script of matrix model \"" + std::string(c.model) + "\" is not used"),
              c.builds)
        << debug.Text();
  }
}

TEST(MatrixModelScripts, AScriptThatFailedByItselfIsNotBuiltAgainAtItsSwitches) {
  const DEFAULT_CONTROLLER_OPTIONS options = SelfFailureLimits();
  for (const auto& [model, script] : SelfFailingScripts()) {
    ScopedHost host;
    DebugCapture debug;
    host.SetScript(model, script);
    sim::MatrixUdpSimulator matrix;
    CDefaultController controller(options);
    controller.Attach(ModelMatrix(1, model, matrix.ControlString()));
    EXPECT_FALSE(controller.ScriptReady()) << model;
    for (int i = 0; i < 3; ++i) controller.Switch({{1, {2}}}, 0, nullptr);
    const std::string told = "The switch script of matrix model \"" + std::string(model) + "\" is not used";
    EXPECT_EQ(Occurrences(debug.Text(), told), 1u) << debug.Text();
    EXPECT_TRUE(matrix.Log().Frames().empty()) << model;
  }
}

TEST(MatrixModelScripts, AModelWhoseScriptFailsIsOnTheStatusLineUntilItsScriptWorks) {
  ScopedHost host;
  host.SetScript("Flaky", MakeCode("code = 'A' +;"));
  DebugCapture debug;
  test_support::DeviceNoticeCapture notices;
  DEFAULT_CONTROLLER_OPTIONS options;
  // Long enough for the switches that end, however busy the machine; the one that does not end uses it up.
  options.scriptLimits.runTime = 2000ms;
  options.scriptLimits.wallFactor = 1000;
  const auto notice = [](DeviceFault fault, const std::string& detail) {
    return platform::DEVICE_NOTICE{DeviceKind::kMatrixModel, "Flaky", "", fault, detail};
  };
  {
    CDefaultController controller(options);
    controller.Attach(ModelMatrix(1, "Flaky", "UDP://127.0.0.1:9"));
    EXPECT_FALSE(controller.ScriptReady());
    EXPECT_EQ(notices.Take(), std::vector{notice(DeviceFault::kScriptNotUsed, "it does not compile")});

    controller.SetScript(MakeCode("if (inputs[0] == 9) while (true) {} code = 'A';"));
    EXPECT_TRUE(controller.ScriptReady());
    EXPECT_EQ(notices.Take(), std::vector{notice(DeviceFault::kNone, "")});

    controller.Switch({{9, {2}}}, 0, nullptr);
    EXPECT_EQ(notices.Take(), std::vector{notice(DeviceFault::kScriptFailed, "make_code ran longer than 2000 ms")});
    EXPECT_NE(debug.Text().find("The switch script of matrix model \"Flaky\" failed (make_code ran longer than 2000 ms)"),
              std::string::npos)
        << debug.Text();
    EXPECT_NE(debug.Text().find("Probably it timed out."), std::string::npos);
    controller.Switch({{1, {2}}}, 0, nullptr);
    EXPECT_EQ(notices.Take(), std::vector{notice(DeviceFault::kNone, "")});
    controller.Switch({{9, {2}}}, 0, nullptr);
    notices.Take();
  }
  // The model's matrices are gone: so is its line, without a word of working.
  EXPECT_EQ(notices.Take(), std::vector{notice(DeviceFault::kNoLongerDriven, "")});
}

using devctrl_test::ModelNotice;

using devctrl_test::CountingScript;

// The datagrams the simulator received, as texts.
std::vector<std::string> Datagrams(const sim::MatrixUdpSimulator& matrix) {
  std::vector<std::string> datagrams;
  for (const auto& frame : matrix.Log().Frames()) datagrams.emplace_back(frame.bytes.begin(), frame.bytes.end());
  return datagrams;
}

TEST(MatrixModelScripts, ASwitchAfterTheProcessWasEndedBuildsTheScriptAgainInANewOne) {
  ScopedHost host;
  host.SetScript("Counting",
                 "uint calls = 0;" + MakeCode("if (inputs[0] == 9) while (true) {} code = 'n' + (calls++);"));
  DEFAULT_CONTROLLER_OPTIONS options;
  options.scriptLimits.runTime = 300ms;
  options.scriptLimits.wallFactor = 1000;
  sim::MatrixUdpSimulator matrix;
  CDefaultController controller(options);
  controller.Attach(ModelMatrix(1, "Counting", matrix.ControlString()));
  controller.Switch({{1, {2}}}, 0, nullptr);
  controller.Switch({{1, {2}}}, 0, nullptr);
  controller.Switch({{9, {2}}}, 0, nullptr);  // runs out of its time: its process is ended
  controller.Switch({{1, {2}}}, 0, nullptr);
  ASSERT_TRUE(matrix.Log().WaitForFrames(3, 60s));
  // The globals start again with the new process.
  EXPECT_EQ(Datagrams(matrix), (std::vector<std::string>{"n0", "n1", "n0"}));
}

TEST(MatrixModelScripts, AProcessKilledWhileItWaitsCostsNoSwitch) {
  ScopedHost host;
  host.SetScript("Idle", CountingScript("i"));
  DebugCapture debug;
  test_support::DeviceNoticeCapture notices;
  sim::MatrixUdpSimulator matrix;
  const auto before = devctrl_test::OwnChildren();
  CDefaultController controller;
  controller.Attach(ModelMatrix(1, "Idle", matrix.ControlString()));
  ASSERT_TRUE(controller.ScriptReady());
  controller.Switch({{1, {2}}}, 0, nullptr);
  ASSERT_TRUE(devctrl_test::KillAndWait(devctrl_test::NewChild(before)));
  controller.Switch({{1, {2}}}, 0, nullptr);
  ASSERT_TRUE(matrix.Log().WaitForFrames(2, 60s));
  EXPECT_EQ(Datagrams(matrix), (std::vector<std::string>{"i0", "i0"}));
  EXPECT_NE(debug.Text().find("The script process ended while it waited (the script process died with signal 9 "
                              "(Killed))"),
            std::string::npos)
      << debug.Text();
  EXPECT_EQ(notices.Take(), std::vector<platform::DEVICE_NOTICE>{}) << "nothing failed";
}

TEST(MatrixModelScripts, AProcessKilledDuringItsBuildIsBuiltAgainAtTheNextSwitch) {
  ScopedHost host;
  // The build takes two seconds of its initialiser: long enough to be killed in.
  host.SetScript("Killed", "uint Wait() { uint start = GetSystemTime(); while (GetSystemTime() - start < 2000) {} "
                           "return 0; } uint waited = Wait();" + MakeCode("code = 'K';"));
  test_support::DeviceNoticeCapture notices;
  DEFAULT_CONTROLLER_OPTIONS options;
  options.scriptLimits.runTime = std::chrono::minutes(2);
  sim::MatrixUdpSimulator matrix;
  const auto before = devctrl_test::OwnChildren();
  CDefaultController controller(options);
  controller.Attach(ModelMatrix(1, "Killed", matrix.ControlString()));
  ASSERT_TRUE(devctrl_test::KillAndWait(devctrl_test::NewChild(before)));
  EXPECT_FALSE(controller.ScriptReady());
  EXPECT_EQ(notices.Take(), std::vector{ModelNotice("Killed", DeviceFault::kScriptNotUsed,
                                                    "the script process died with signal 9 (Killed) (tried again at a "
                                                    "later switch)")});
  controller.Switch({{1, {2}}}, 0, nullptr);
  ASSERT_TRUE(matrix.Log().WaitForFrames(1, 60s));
  EXPECT_EQ(matrix.Log().Bytes(), sim::Bytes("K"));
  EXPECT_EQ(notices.Take(), std::vector{ModelNotice("Killed", DeviceFault::kNone, "")});
}

TEST(MatrixModelScripts, AFaultSignalSentToTheProcessDuringItsBuildIsNoFaultOfTheScriptAndTheNextSwitchBuildsIt) {
  test_support::TempFolder temp;
  DEFAULT_CONTROLLER_OPTIONS options;
  // Only the signal ends the build, however busy the machine.
  options.scriptLimits.buildTime = std::chrono::minutes(2);
  options.scriptLimits.runTime = std::chrono::minutes(1);
  const struct {
    int signal;
    const char* model;
    const char* failure;
  } cases[] = {
      {SIGSEGV, "Segv", "the script process was sent signal 11 (Segmentation fault) by another process"},
      {SIGABRT, "Abrt", "the script process was sent signal 6 (Aborted) by another process"},
  };
  for (const auto& c : cases) {
    // The first build hangs, once its process has made the file; the next builds.
    const std::string hung = temp.File(c.model);
    ScopedHost host(PoolOf(ZEMB_FAKE_SCRIPT_HOST));
    host.SetScript(c.model, "hang-once:" + hung);
    test_support::DeviceNoticeCapture notices;
    sim::MatrixUdpSimulator matrix;
    const auto before = devctrl_test::OwnChildren();
    CDefaultController controller(options);
    controller.Attach(ModelMatrix(1, c.model, matrix.ControlString()));
    const pid_t child = devctrl_test::NewChild(before);
    ASSERT_GT(child, 0) << c.model;
    ASSERT_TRUE(devctrl_test::Eventually([&] { return std::filesystem::exists(hung); })) << c.model;
    ASSERT_EQ(::kill(child, c.signal), 0);
    EXPECT_FALSE(controller.ScriptReady());
    EXPECT_EQ(notices.Take(), std::vector{ModelNotice(c.model, DeviceFault::kScriptNotUsed,
                                                      std::string(c.failure) + " (tried again at a later switch)")});
    controller.Switch({{1, {2}}}, 0, nullptr);
    ASSERT_TRUE(matrix.Log().WaitForFrames(2, 60s)) << c.model;
    EXPECT_EQ(Datagrams(matrix), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(notices.Take(), std::vector{ModelNotice(c.model, DeviceFault::kNone, "")});
  }
}

TEST(MatrixModelScripts, AProcessStoppedDuringItsBuildIsEndedByTheClockAndBuiltAgainAtTheNextSwitch) {
  ScopedHost host;
  host.SetScript("Stopped", "uint Wait() { uint start = GetSystemTime(); while (GetSystemTime() - start < 500) {} "
                            "return 0; } uint waited = Wait();" + MakeCode("code = 'S';"));
  test_support::DeviceNoticeCapture notices;
  DEFAULT_CONTROLLER_OPTIONS options;
  options.scriptLimits.runTime = 3s;  // a stopped process uses no processor time: only the clock ends it
  sim::MatrixUdpSimulator matrix;
  const auto before = devctrl_test::OwnChildren();
  CDefaultController controller(options);
  controller.Attach(ModelMatrix(1, "Stopped", matrix.ControlString()));
  const pid_t child = devctrl_test::NewChildRunning(before, MatrixScriptHostProgram());
  ASSERT_GT(child, 0);
  ASSERT_EQ(::kill(child, SIGSTOP), 0);
  EXPECT_FALSE(controller.ScriptReady());
  const auto told = notices.Take();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].fault, DeviceFault::kScriptNotUsed);
  EXPECT_TRUE(told[0].detail.ends_with("(tried again at a later switch)")) << told[0].detail;
  controller.Switch({{1, {2}}}, 0, nullptr);
  ASSERT_TRUE(matrix.Log().WaitForFrames(1, 60s));
  EXPECT_EQ(matrix.Log().Bytes(), sim::Bytes("S"));
  EXPECT_EQ(notices.Take(), std::vector{ModelNotice("Stopped", DeviceFault::kNone, "")});
}

TEST(MatrixModelScripts, AScriptProcessThatCouldNotBeStartedIsUsedAtTheNextSwitchOnceItIsThere) {
  test_support::TempFolder temp;
  const std::filesystem::path program = temp.Path() / "zemb_script_host";
  ScopedHost host(PoolOf(program, std::chrono::hours(1)));
  host.SetScript("Later", MakeCode("code = 'L';"));
  sim::MatrixUdpSimulator matrix;
  CDefaultController controller;
  controller.Attach(ModelMatrix(1, "Later", matrix.ControlString()));
  EXPECT_FALSE(controller.ScriptReady());
  std::filesystem::create_symlink(MatrixScriptHostProgram(), program);
  controller.Switch({{1, {2}}}, 0, nullptr);
  ASSERT_TRUE(matrix.Log().WaitForFrames(1, 60s));
  EXPECT_EQ(matrix.Log().Bytes(), sim::Bytes("L"));
}

TEST(MatrixModelScripts, AScriptProcessThatKeepsFailingIsNotStartedForEverySwitch) {
  ScopedHost host(PoolOf("/nonexistent/zemb_script_host", std::chrono::hours(1)));
  host.SetScript("Failing", MakeCode("code = 'F';"));
  DebugCapture debug;
  CDefaultController controller;
  controller.Attach(ModelMatrix(1, "Failing", "UDP://127.0.0.1:9"));
  for (int i = 0; i < 5; ++i) controller.Switch({{1, {2}}}, 0, nullptr);
  // The attach's build, and one more at the first switch; the others wait for the pause.
  EXPECT_EQ(Occurrences(debug.Text(), "The switch script of matrix model \"Failing\" is not used for now"), 2u)
      << debug.Text();
  EXPECT_EQ(Occurrences(debug.Text(), "The script could not be run: the script process /nonexistent/zemb_script_host "
                                      "could not be started"),
            5u)
      << debug.Text();
}

TEST(MatrixModelScripts, ASwitchWaitsForAHelloNoLongerThanForARun) {
  test_support::TempFolder temp;
  // The real script process first; once it is killed, one that never says hello in its place.
  const std::filesystem::path program = temp.Path() / "script_host_silent";
  std::filesystem::create_symlink(MatrixScriptHostProgram(), program);
  ScopedHost host(PoolOf(program));
  host.SetScript("Mute", MakeCode("code = 'M';"));
  test_support::DeviceNoticeCapture notices;
  sim::MatrixUdpSimulator matrix;
  const auto before = devctrl_test::OwnChildren();
  CDefaultController controller;  // a run may take 1000 ms of processor time, 2000 ms on the clock
  controller.Attach(ModelMatrix(1, "Mute", matrix.ControlString()));
  ASSERT_TRUE(controller.ScriptReady());
  ASSERT_TRUE(devctrl_test::KillAndWait(devctrl_test::NewChild(before)));
  std::filesystem::remove(program);
  std::filesystem::create_symlink(ZEMB_FAKE_SCRIPT_HOST, program);
  controller.Switch({{1, {2}}}, 0, nullptr);
  // The matrix's line says that its switch was not sent.
  const platform::DEVICE_NOTICE notSent{DeviceKind::kMatrix, "ZEMB_MATRIX.m1", matrix.ControlString(),
                                        DeviceFault::kWriteFailed,
                                        "a switch was not sent: the script process did not start within 2000 ms",
                                        false,
                                        "1 次切换未发送：切换脚本进程未能运行（the script process did not start within "
                                        "2000 ms）"};
  EXPECT_EQ(notices.Take(), (std::vector{ModelNotice("Mute", DeviceFault::kScriptNotUsed,
                                                     "the script process did not start within 2000 ms (tried again at "
                                                     "a later switch)"),
                                         notSent}));
  EXPECT_TRUE(matrix.Log().Frames().empty());

  // The process starts again: the next switch reaches the matrix, whose line says what to do.
  std::filesystem::remove(program);
  std::filesystem::create_symlink(MatrixScriptHostProgram(), program);
  controller.Switch({{1, {2}}}, 0, nullptr);
  ASSERT_TRUE(matrix.Log().WaitForFrames(1, 60s));
  EXPECT_EQ(notices.Take(), (std::vector{ModelNotice("Mute", DeviceFault::kNone, ""),
                                         platform::DEVICE_NOTICE{DeviceKind::kMatrix, "ZEMB_MATRIX.m1",
                                                                 matrix.ControlString(), DeviceFault::kNone, "", true}}));
}

TEST(MatrixModelScripts, AStartForAnotherModelIsCutShortForASwitchThatWaitsBehindIt) {
  test_support::TempFolder temp;
  // A process that never says hello: the build of another model waits for it when the switch comes.
  const std::filesystem::path program = temp.Path() / "script_host_silent";
  std::filesystem::create_symlink(ZEMB_FAKE_SCRIPT_HOST, program);
  MATRIX_SCRIPT_POOL_OPTIONS pool = PoolOf(program);
  pool.lanes = 1;
  ScopedHost host(pool);
  host.SetScript("Background", MakeCode("code = 'B';"));
  host.SetScript("Waiting", MakeCode("code = 'W';"));
  test_support::DeviceNoticeCapture notices;
  sim::MatrixUdpSimulator matrix;
  const auto before = devctrl_test::OwnChildren();
  CDefaultController background;  // a switch waits 2000 ms for a hello; a start no one waits for, 10 s
  background.Attach(ModelMatrix(1, "Background", "UDP://127.0.0.1:9"));
  ASSERT_GT(devctrl_test::NewChild(before), 0);
  CDefaultController waiting;
  waiting.Attach(ModelMatrix(2, "Waiting", matrix.ControlString()));
  waiting.Switch({{1, {2}}}, 0, nullptr);
  // The start under way ended when the switch had waited a run's time, and the switch started no other.
  const std::string hurried =
      "the script process did not start within the time a switch waits for it (tried again at a later switch)";
  std::set<std::pair<std::string, std::string>> told;
  std::vector<platform::DEVICE_NOTICE> matrices;
  for (const auto& notice : notices.Take()) {
    if (notice.kind == DeviceKind::kMatrix) {
      matrices.push_back(notice);
      continue;
    }
    EXPECT_EQ(notice.fault, DeviceFault::kScriptNotUsed) << notice.detail;
    told.emplace(notice.oid, notice.detail);
  }
  EXPECT_EQ(told, (std::set<std::pair<std::string, std::string>>{{"Background", hurried}, {"Waiting", hurried}}));
  EXPECT_TRUE(matrix.Log().Frames().empty());
  // The switch's matrix is told that its switch was not sent; the other matrix was not switched.
  EXPECT_EQ(matrices, (std::vector<platform::DEVICE_NOTICE>{
                          {DeviceKind::kMatrix, "ZEMB_MATRIX.m2", matrix.ControlString(), DeviceFault::kWriteFailed,
                           "a switch was not sent: the script process did not start within the time a switch waits "
                           "for it",
                           false,
                           "1 次切换未发送：切换脚本进程未能运行（the script process did not start within the time a "
                           "switch waits for it）"}}));
}

TEST(MatrixModelScripts, ManyModelsShareAFewProcessesAndThreadsAndEachSwitchesWithItsOwnScript) {
  MATRIX_SCRIPT_POOL_OPTIONS pool;
  pool.lanes = 2;
  pool.enginesPerProcess = 3;
  ScopedHost host(pool);
  sim::MatrixUdpSimulator matrix;
  const auto threads = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
  };
  const auto children = devctrl_test::OwnChildren().size();
  const auto threadsBefore = threads();
  constexpr int kModels = 40;
  std::vector<std::unique_ptr<CDefaultController>> controllers;
  std::vector<std::string> expected;
  for (int i = 0; i < kModels; ++i) {
    const std::string model = "Model " + std::to_string(i);
    host.SetScript(model, CountingScript(std::to_string(i) + ":"));
    controllers.push_back(std::make_unique<CDefaultController>());
    controllers.back()->Attach(ModelMatrix(i, model, matrix.ControlString()));
  }
  // Twice round: the engines that made room for others' are built again, their globals anew.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kModels; ++i) {
      controllers[static_cast<std::size_t>(i)]->Switch({{1, {2}}}, 0, nullptr);
      expected.push_back(std::to_string(i) + ":0");
    }
  }
  ASSERT_TRUE(matrix.Log().WaitForFrames(expected.size(), 60s));
  EXPECT_EQ(Datagrams(matrix), expected);
  EXPECT_LE(devctrl_test::OwnChildren().size(), children + 2);
  EXPECT_LE(threads(), threadsBefore + 2);
}

TEST(MatrixModelScripts, ASwitchIsServedBeforeTheBuildsOfOtherModelsAskedBeforeIt) {
  MATRIX_SCRIPT_POOL_OPTIONS pool;
  pool.lanes = 1;
  ScopedHost host(pool);
  DebugCapture debug;
  DEFAULT_CONTROLLER_OPTIONS options;
  options.scriptLimits.runTime = std::chrono::minutes(2);
  // Each slow build takes 300 ms of its initialiser and then fails, which the debug output tells.
  constexpr int kSlow = 5;
  std::vector<std::unique_ptr<CDefaultController>> slow;
  for (int i = 0; i < kSlow; ++i) {
    const std::string model = "Slow " + std::to_string(i);
    host.SetScript(model, "uint Wait() { uint start = GetSystemTime(); while (GetSystemTime() - start < 300) {} "
                          "return 0; } uint waited = Wait();");
    slow.push_back(std::make_unique<CDefaultController>(options));
    slow.back()->Attach(ModelMatrix(i, model, "UDP://127.0.0.1:9"));
  }
  host.SetScript("Quick", MakeCode("code = 'Q';"));
  sim::MatrixUdpSimulator matrix;
  CDefaultController quick(options);
  quick.Attach(ModelMatrix(9, "Quick", matrix.ControlString()));
  quick.Switch({{1, {2}}}, 0, nullptr);
  // At most the build under way when the switch came went first.
  EXPECT_LE(Occurrences(debug.Text(), "it has no make_code"), 1u) << debug.Text();
  ASSERT_TRUE(matrix.Log().WaitForFrames(1, 60s));
  for (const auto& controller : slow) EXPECT_FALSE(controller->ScriptReady());
  EXPECT_EQ(Occurrences(debug.Text(), "it has no make_code"), static_cast<std::size_t>(kSlow));
}

TEST(MatrixModelScripts, TheProgramsEndCutsShortABuildOrRunAndTheSwitchThatWaitsForIt) {
  DEFAULT_CONTROLLER_OPTIONS options;
  options.scriptLimits.buildTime = std::chrono::hours(1);
  options.scriptLimits.runTime = std::chrono::hours(1);
  const struct {
    const char* model;
    std::string script;
    bool builds;  // the build ends, and the switch's run does not
  } cases[] = {
      {"Building", "uint Forever() { while (true) {} return 0; } uint x = Forever();" + MakeCode("code = 'A';"), false},
      {"Running", MakeCode("while (true) {} code = 'A';"), true},
  };
  for (const auto& c : cases) {
    ScopedHost host;
    host.SetScript(c.model, c.script);
    test_support::DeviceNoticeCapture notices;
    sim::MatrixUdpSimulator matrix;
    const auto before = devctrl_test::OwnChildren();
    CDefaultController controller(options);
    controller.Attach(ModelMatrix(1, c.model, matrix.ControlString()));
    if (c.builds) {
      ASSERT_TRUE(controller.ScriptReady()) << c.model;
    }
    notices.Take();
    std::thread switching([&] { controller.Switch({{1, {2}}}, 0, nullptr); });
    const pid_t child = devctrl_test::NewChild(before);
    const bool busy = child > 0 && devctrl_test::WaitUntilBusy(child);
    const auto stopped = std::chrono::steady_clock::now();
    host.stop->Set();
    switching.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1500ms) << c.model;
    EXPECT_TRUE(busy) << c.model;
    EXPECT_EQ(devctrl_test::OwnChildren(), before) << c.model << ": the process is ended";
    EXPECT_EQ(controller.ScriptReady(), c.builds) << c.model;
    EXPECT_TRUE(matrix.Log().Frames().empty()) << c.model;
    EXPECT_EQ(notices.Take(), std::vector<platform::DEVICE_NOTICE>{}) << c.model << ": no fault of the script";
  }
}

TEST(MatrixModelScripts, MatricesGoAtOnceWhileTheirScriptIsBuilding) {
  ScopedHost host;
  host.SetScript("Endless",
                 "uint Forever() { while (true) {} return 0; } uint x = Forever();" + MakeCode("code = 'A';"));
  DEFAULT_CONTROLLER_OPTIONS options;
  options.scriptLimits.buildTime = std::chrono::hours(1);
  options.scriptLimits.runTime = std::chrono::hours(1);
  const auto before = devctrl_test::OwnChildren();
  auto matrices = Matrices("Endless", "UDP://127.0.0.1:9", options);
  const pid_t child = devctrl_test::NewChild(before);
  ASSERT_TRUE(child > 0 && devctrl_test::WaitUntilBusy(child));
  const auto going = std::chrono::steady_clock::now();
  matrices.clear();
  EXPECT_LT(std::chrono::steady_clock::now() - going, 1500ms);
  EXPECT_EQ(devctrl_test::OwnChildren(), before);
}

// No option ends a process for want of work: a lane keeps its process, and a model its engine with the
// script's globals, while the program runs.
template <typename Options>
concept EndsIdleProcesses = requires(Options options) { options.idleEnd; };
static_assert(!EndsIdleProcesses<MATRIX_SCRIPT_POOL_OPTIONS>);

TEST(MatrixModelScripts, AModelKeepsItsEngineAndItsGlobalsWhileTheProgramRuns) {
  // Every pause the pool still has, as short as it goes.
  MATRIX_SCRIPT_POOL_OPTIONS pool;
  pool.backgroundPause = 0;
  pool.retryFirst = 1ms;
  pool.retryLongest = 1ms;
  ScopedHost host(pool);
  host.SetScript("Resting", CountingScript("r"));
  sim::MatrixUdpSimulator matrix;
  const auto before = devctrl_test::OwnChildren();
  CDefaultController controller;
  controller.Attach(ModelMatrix(1, "Resting", matrix.ControlString()));
  controller.Switch({{1, {2}}}, 0, nullptr);
  const pid_t process = devctrl_test::NewChild(before);
  ASSERT_GT(process, 0);
  std::this_thread::sleep_for(500ms);  // far beyond any of those pauses
  controller.Switch({{1, {2}}}, 0, nullptr);
  ASSERT_TRUE(matrix.Log().WaitForFrames(2, 60s));
  EXPECT_EQ(Datagrams(matrix), (std::vector<std::string>{"r0", "r1"}));
  EXPECT_EQ(devctrl_test::NewChild(before), process) << "the same process";
}

}  // namespace
