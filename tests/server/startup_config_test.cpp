#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ini_file.h"
#include "platform/password.h"
#include "server/startup_config.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadBytes;

class StartupConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = root / "data";
    work = root / "work";
    fs::create_directories(work);
  }
  fs::path Ini() const { return data / "ZEMB" / "Config.INI"; }
  void WriteIni(const std::string& text) {
    fs::create_directories(data / "ZEMB");
    std::ofstream(Ini(), std::ios::binary) << text;
  }

  test_support::TempFolder temp;
  const fs::path root = temp.Path();
  fs::path data, work;
};

TEST_F(StartupConfigTest, FirstStartCreatesTheDataFolderAndDatabaseAndAppliesTheDefaults) {
  const StartupConfig config = LoadStartupConfig(data, work);
  EXPECT_TRUE(fs::is_directory(data / "ZEMB"));
  EXPECT_EQ(config.configIniPath, Ini());
  EXPECT_EQ(config.uiLayout, "UI2");
  EXPECT_EQ(config.uiLanguage, "chs");
  EXPECT_EQ(config.workFolder, work.string() + "/");
  EXPECT_TRUE(VerifyAdminPassword(config, "583920"));
  EXPECT_FALSE(VerifyAdminPassword(config, "58392"));
  EXPECT_TRUE(platform::IsPasswordHash(config.adminPasswordHash)) << "the password is kept only as a hash";
  EXPECT_EQ(ReadAppTitle(config.configIniPath), "ZEMB");
  EXPECT_EQ(config.databaseError, "");
  EXPECT_TRUE(fs::is_regular_file(work / "Resource.db"));
}

TEST_F(StartupConfigTest, SecondStartLeavesTheDatabaseAsItWas) {
  LoadStartupConfig(data, work);
  const std::string before = ReadBytes(work / "Resource.db");
  const auto time = fs::last_write_time(work / "Resource.db");
  const StartupConfig again = LoadStartupConfig(data, work);
  EXPECT_EQ(again.databaseError, "");
  EXPECT_EQ(ReadBytes(work / "Resource.db"), before);
  EXPECT_EQ(fs::last_write_time(work / "Resource.db"), time);
}

TEST_F(StartupConfigTest, FailedDatabaseCreationLeavesNoFileAndIsReported) {
  const fs::path notAFolder = root / "file";
  std::ofstream(notAFolder) << "x";
  const StartupConfig config = LoadStartupConfig(data, notAFolder);
  EXPECT_NE(config.databaseError, "");
  EXPECT_FALSE(fs::exists(notAFolder / "Resource.db"));
  for (const auto& entry : fs::directory_iterator(root)) {
    EXPECT_EQ(entry.path().filename().string().find("Resource.db"), std::string::npos) << entry.path();
  }
}

TEST_F(StartupConfigTest, ConfigIniValuesAreCutToTheirReadersBuffers) {
  const std::string title200 = std::string(100, 'T') + [] {
    std::string cjk;
    for (int i = 0; i < 100; ++i) cjk += "\xE6\xA0\x87";  // U+6807
    return cjk;
  }();
  struct Case {
    const char* what;
    std::string ini;
    std::string layout, title, password;
  };
  const Case cases[] = {
      {"defaults", "", "UI2", "ZEMB", "583920"},
      {"set values", "[UILAYOUT]\nLayout=UI1\n[APPTITLE]\nTitle=Wall A\n[ADMIN]\nLoginPwd=123\n", "UI1", "Wall A", "123"},
      {"long values", "[uilayout]\nlayout=ABCDEFGHIJKLMNOPQRST\n[APPTITLE]\nTitle=" + title200 +
                          "\n[ADMIN]\nLoginPwd=abcdefghijklmnopqrst\n",
       "ABCDEFGHIJKLMNO", title200.substr(0, 100 + 27 * 3), "abcdefghijklmno"},
      {"empty password", "[ADMIN]\nLoginPwd=\n", "UI2", "ZEMB", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni(c.ini);
    const StartupConfig config = LoadStartupConfig(data, work);
    EXPECT_EQ(config.uiLayout, c.layout);
    EXPECT_EQ(ReadAppTitle(config.configIniPath), c.title);
    EXPECT_TRUE(VerifyAdminPassword(config, c.password));
    EXPECT_FALSE(VerifyAdminPassword(config, c.password + "x"));
  }
}

TEST_F(StartupConfigTest, ClearStoredPasswordIsRewrittenAsAHashOnce) {
  WriteIni("; operator settings\n[ADMIN]\nLoginPwd=s3cret!\n[UILAYOUT]\nLayout=UI1\n");
  const StartupConfig first = LoadStartupConfig(data, work);
  const std::string rewritten = ReadBytes(Ini());
  EXPECT_EQ(rewritten.find("s3cret!"), std::string::npos) << rewritten;
  EXPECT_NE(rewritten.find("; operator settings"), std::string::npos) << "other lines stay";
  EXPECT_EQ(platform::IniGetString("ADMIN", "LoginPwd", "", 4096, Ini()), first.adminPasswordHash);
  EXPECT_EQ(fs::status(Ini()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const StartupConfig second = LoadStartupConfig(data, work);
  EXPECT_EQ(ReadBytes(Ini()), rewritten) << "a stored hash is left as it is";
  EXPECT_TRUE(VerifyAdminPassword(second, "s3cret!"));
  EXPECT_EQ(second.uiLayout, "UI1");
}

}  // namespace
