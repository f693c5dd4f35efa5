/*
 * Checks how start-up registers the server's options and takes stored values from
 * SERVERCONFIG.xml. A test may write that file into its temporary folder, calls the registration
 * functions and then asks for values through GetSysOptValue or the functions that depend on them.
 * The file path, the options and the debug log are process-wide, so the fixture resets them after
 * each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/option_file.h"
#include "core/sys_opt_mgr.h"
#include "server/debug_log.h"
#include "server/default_options.h"
#include "server/host_interface.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadBytes;

class DefaultOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFile = GetOptionFilePath();
    SetOptionFilePath(dir / "SERVERCONFIG.xml");
  }
  void TearDown() override {
    // Options are released while the path still names the test's file, so a release cannot reach
    // the previous one.
    ReleaseDefaultOptions();
    SetDebugLog(nullptr);
    SetOptionFilePath(previousFile);
  }
  void WriteOptionFile(const std::string& items) {
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // content is complete for the next reader.
    std::ofstream(dir / "SERVERCONFIG.xml") << "<?xml version=\"1.0\"?>\n<serverconfig><config>" << items
                                            << "</config></serverconfig>\n";
  }
  static bool Answers(const std::string& key, std::string* value = nullptr) {
    std::string text;
    const bool found = GetSysOptValue(key, text).Succeeded();
    // The output is overwritten even when the key is not found.
    if (value) *value = text;
    return found;
  }

  test_support::TempFolder temp;
  const fs::path dir = temp.Path();
  fs::path previousFile;
};

TEST_F(DefaultOptionsTest, OfflineDebugFollowsTheStoredValueFromTheStart) {
  EXPECT_FALSE(IsOffLineDebugEnabled()) << "no option before server initialisation";
  WriteOptionFile(R"(<item oid="@Develop-Offline-Debug" value="true"/>)");
  SetDefaultOptions();
  EXPECT_TRUE(IsOffLineDebugEnabled());
  EXPECT_TRUE(IsOffLineDebug());
  ReleaseDefaultOptions();
  EXPECT_FALSE(IsOffLineDebugEnabled());
}

TEST_F(DefaultOptionsTest, DefaultsAreRegisteredUntilReleased) {
  KeepSdkPathOption(dir);
  SetDefaultOptions();
  std::string value;
  for (const char* key : {"KELTO", "HESTRA", "@Develop-Offline-Debug", "@Develop-Test-Rtsp", "3RD_SDK_PATH"}) {
    EXPECT_TRUE(Answers(key)) << key;
  }
  // No option file exists in this test, so the value can only be the registered default.
  EXPECT_TRUE(Answers("KELTO", &value));
  EXPECT_EQ(value, "Kelto://127.0.0.1:5962");
  ReleaseDefaultOptions();
  EXPECT_FALSE(Answers("KELTO")) << "the manager is emptied and the file holds no item";
  EXPECT_FALSE(fs::exists(dir / "SERVERCONFIG.xml")) << "registering writes nothing";
}

TEST_F(DefaultOptionsTest, DebugOptionInstallsTheLogItsValueNames) {
  // The second round registers again without a release, so the new file value has to replace the
  // log of the first round. DEBUG_NONE installs a log as well, but a disabled one.
  for (const char* value : {"DEBUG_CONSOLE", "DEBUG_NONE"}) {
    SCOPED_TRACE(value);
    WriteOptionFile(std::string(R"(<item oid="DEBUG" value=")") + value + "\"/>");
    RegisterDebugLogOption();
    auto log = GetDebugLog();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->IsEnabled(), std::string(value) == "DEBUG_CONSOLE");
  }
}

TEST_F(DefaultOptionsTest, StartingTwiceWritesNothingToTheOptionFile) {
  // Start-up only reads the options; registering them writes no item, with or without a file.
  for (bool withFile : {false, true}) {
    SCOPED_TRACE(withFile);
    if (withFile) WriteOptionFile(R"(<item oid="HESTRA" value="Hestra://10.0.0.2:5800/MsgPort=5801"/>)");
    const std::string before = withFile ? ReadBytes(dir / "SERVERCONFIG.xml") : "";
    // A second start would reveal an item that is added on each start or only once options were
    // registered before.
    for (int start = 0; start < 2; ++start) {
      RegisterDebugLogOption();
      KeepSdkPathOption(dir);
      SetDefaultOptions();
      ReleaseDefaultOptions();
    }
    EXPECT_EQ(fs::exists(dir / "SERVERCONFIG.xml"), withFile);
    if (withFile) {
      // Comparing bytes also catches a rewrite that keeps the values but changes the layout.
      EXPECT_EQ(ReadBytes(dir / "SERVERCONFIG.xml"), before);
    }
  }
}

}  // namespace
