// The matrices of one model share its script: one build, one process, one set of globals. Builds run beside
// the attach that asks for them; a switch waits for the build under way. A model whose script fails is named
// with the reason in the debug output and on the status line, until its script works.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "bad_matrix_scripts.h"
#include "core/device_records.h"
#include "core/type_codes.h"
#include "devctrl/default_controller.h"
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

TEST(MatrixModelScripts, AScriptThatFailedByItselfIsNotBuiltAgainButOneThatRanOutOfTimeIs) {
  ScopedHost host;
  DebugCapture debug;
  DEFAULT_CONTROLLER_OPTIONS options;
  // Only the endless initialiser meets a bound: the crash must not meet the compiling bound on a busy machine.
  options.scriptLimits.buildTime = std::chrono::minutes(2);
  options.scriptLimits.runTime = 300ms;
  const struct {
    const char* model;
    std::string script;
    std::size_t builds;  // after the attach and three stores of the same text
  } cases[] = {
      {"Faulty", MakeCode("code = 'A' +;"), 1},
      {"Crashing", "class " + std::string(100, 'C') + " {}" + MakeCode("code = 'A';"), 1},
      {"Late", "uint Forever() { while (true) {} return 0; } uint x = Forever();" + MakeCode("code = 'A';"), 4},
  };
  for (const auto& c : cases) {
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

TEST(MatrixModelScripts, AModelWhoseScriptFailsIsOnTheStatusLineUntilItsScriptWorks) {
  ScopedHost host;
  host.SetScript("Flaky", MakeCode("code = 'A' +;"));
  DebugCapture debug;
  test_support::DeviceNoticeCapture notices;
  DEFAULT_CONTROLLER_OPTIONS options;
  // Long enough for the switches that end, however busy the machine.
  options.scriptLimits.runTime = 2000ms;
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

}  // namespace
