// What the operator is told of matrix scripts, through the real script process: a stored script that the
// legacy code page cannot hold is named like any script that is not used, and a script's Print output is cut
// beyond its bound in each build and each run, with one line saying so.
#include <gtest/gtest.h>

#include <algorithm>

#include "bad_matrix_scripts.h"
#include "devctrl/default_controller.h"
#include "devctrl/matrix_script_runner.h"
#include "devctrl/script_host/script_print.h"
#include "devctrl_fixtures.h"
#include "test_support.h"

namespace {

using bad_matrix_scripts::MakeCode;
using devctrl_test::DebugCapture;
using devctrl_test::MatrixOfModel;
using devctrl_test::RecordingPort;
using devctrl_test::ScopedHost;
using platform::DeviceFault;

// A face the legacy code page (GBK) has no bytes for, in a comment of an otherwise good script.
const std::string kFaceScript = "// \xF0\x9F\x98\x80\n" + MakeCode("code = 'A';");
constexpr const char* kNotInCodePage = "it cannot be held in the legacy code page";

using devctrl_test::ModelNotice;

TEST(MatrixScriptNotices, AStoredScriptTheCodePageCannotHoldIsNamedAsNotUsedUntilItsScriptWorks) {
  ScopedHost host;
  DebugCapture debug;
  test_support::DeviceNoticeCapture notices;
  host.SetScript("Faces", kFaceScript);
  {
    CDefaultController controller;
    controller.Attach(MatrixOfModel("Faces"));
    EXPECT_FALSE(controller.ScriptReady());
    EXPECT_EQ(notices.Take(), std::vector{ModelNotice("Faces", DeviceFault::kScriptNotUsed, kNotInCodePage)});
    EXPECT_NE(debug.Text().find("The switch script of matrix model \"Faces\" is not used (" + std::string(kNotInCodePage) +
                                "); the matrix gets no commands until it is mended"),
              std::string::npos)
        << debug.Text();

    // Stored again in letters the code page holds ("中文"), the script is built at the matrix's next change.
    host.SetScript("Faces", "// \xE4\xB8\xAD\xE6\x96\x87\n" + MakeCode("code = 'A';"));
    controller.Attach(MatrixOfModel("Faces"));
    EXPECT_TRUE(controller.ScriptReady());
    EXPECT_EQ(notices.Take(), std::vector{ModelNotice("Faces", DeviceFault::kNone, "")});
  }
  notices.Take();
}

TEST(MatrixScriptNotices, AScriptSavedForAModelIsConvertedOrNamedAsNotUsed) {
  DebugCapture debug;
  test_support::DeviceNoticeCapture notices;
  EXPECT_EQ(MatrixScriptInCodePage("Saved", "// \xE4\xB8\xAD\n"), std::optional<std::string>("// \xD6\xD0\n"));
  EXPECT_EQ(notices.Take(), std::vector<platform::DEVICE_NOTICE>{});
  EXPECT_EQ(MatrixScriptInCodePage("Saved", kFaceScript), std::nullopt);
  EXPECT_EQ(notices.Take(), std::vector{ModelNotice("Saved", DeviceFault::kScriptNotUsed, kNotInCodePage)});
  // The fault would stay for the rest of this test program, whose other tests take the faults they are told.
  platform::ReportDeviceNotice(ModelNotice("Saved", DeviceFault::kNoLongerDriven, ""));
}

// Collects what the script processes started while it lives write to the standard output they share with
// this process.
class ScriptOutputCapture {
 public:
  ScriptOutputCapture() { testing::internal::CaptureStdout(); }
  ~ScriptOutputCapture() {
    if (!taken_) testing::internal::GetCapturedStdout();
  }
  std::string Take() {
    taken_ = true;
    return testing::internal::GetCapturedStdout();
  }

 private:
  bool taken_ = false;
};

std::size_t TimesIn(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The line that ends a build's or a run's output at the cut.
std::string CutLine(const std::string& what) {
  return "\nThe script's Print output of this " + what + " is cut here: it is longer than " +
         std::to_string(kScriptPrintBytes) + " bytes.\n";
}

TEST(MatrixScriptPrint, PrintingWithoutEndIsCutWithOneLineInEachBuildAndEachRun) {
  ScopedHost host;
  DebugCapture debug;
  ScriptOutputCapture output;
  {
    // The global initialiser prints until the program ends its process; so does make_code, after a
    // first text of its own. Only their processor time ends them: on a busy machine the clock's backstop would
    // end them before they print up to the cut.
    MATRIX_SCRIPT_LIMITS limits;
    limits.wallFactor = 100;
    CMatrixScriptRunner building(limits), running(limits), quiet(limits);
    EXPECT_FALSE(building.Build("uint Forever() { while (true) Print('#'); return 0; } uint x = Forever();" +
                                MakeCode("code = 'A';")));
    ASSERT_TRUE(running.Build(MakeCode("Print('<run>'); while (true) Print('~');")));
    ASSERT_TRUE(quiet.Build(MakeCode("Print('<quiet>'); code = 'Q';")));
    RecordingPort port;
    running.MakeCode(port, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
    quiet.MakeCode(port, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
    quiet.MakeCode(port, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
    EXPECT_EQ(port.sent, (std::vector<std::string>{"Q", "Q"}));
  }
  const std::string printed = output.Take();
  EXPECT_EQ(static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '#')), kScriptPrintBytes);
  EXPECT_EQ(TimesIn(printed, CutLine("build")), 1u);
  EXPECT_EQ(static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '~')),
            kScriptPrintBytes - std::string("<run>").size());
  EXPECT_EQ(TimesIn(printed, CutLine("run")), 1u);
  // A run within the bound prints whole, each run afresh; nothing else was written.
  EXPECT_EQ(TimesIn(printed, "<quiet>"), 2u);
  EXPECT_EQ(printed.size(),
            2 * kScriptPrintBytes + 2 * std::string("<quiet>").size() + CutLine("build").size() + CutLine("run").size());
}

}  // namespace
