// The administrator and interface dialogs over a Config.INI in a folder of the test's own.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "dialog_fixtures.h"
#include "gui/dialogs/admin_login_dialog.h"
#include "gui/dialogs/dialog_launchers.h"
#include "gui/dialogs/interface_dialog.h"
#include "gui/logo_image.h"
#include "platform/ini_file.h"
#include "platform/password.h"
#include "server/admin_password.h"
#include "server/startup_config.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using dialog_test::Find;
using dialog_test::Press;
using dialog_test::Type;
using Log = std::vector<std::string>;

class SettingsFolder : public testing::Test {
 protected:
  SettingsFolder() {
    gui_test::App();
    root = fs::temp_directory_path() / ("zemb-settings-" + std::to_string(getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "data");
    fs::create_directories(root / "work");
  }
  ~SettingsFolder() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  StartupConfig Start() { return LoadStartupConfig(root / "data", root / "work"); }
  std::string Ini(const char* section, const char* key) {
    return platform::IniGetString(section, key, "<none>", 4096, root / "data" / "ZEMB" / "Config.INI");
  }

  fs::path root;
  dialog_test::FakePrompts prompts;
};

class AdminDialog : public SettingsFolder {};

TEST_F(AdminDialog, LoginAndLogoutGateTheFlagAndAWrongPasswordIsRefused) {
  StartupConfig config = Start();
  bool loggedIn = false;
  {
    CZEMBAdminLoginDlg dialog(prompts, config, loggedIn);
    dialog.show();
    EXPECT_TRUE(Find<QWidget>(dialog, 32994)->isEnabled());
    EXPECT_FALSE(Find<QWidget>(dialog, 32995)->isEnabled());
    EXPECT_FALSE(Find<QWidget>(dialog, 1040)->isVisible()) << "compact at first";
    dialog_test::SavePicture(dialog, "admin_login_dialog");
    Type(dialog, 32993, "58392");
    ASSERT_TRUE(Press(dialog, 32994));
    EXPECT_EQ(prompts.messages, (Log{"密码有误，请重新输入"}));
    EXPECT_FALSE(loggedIn);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(Find<QLineEdit>(dialog, 32993)->text().isEmpty());
    Type(dialog, 32993, "583920");
    ASSERT_TRUE(Press(dialog, 32994));
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(dialog.result(), CZEMBAdminLoginDlg::kLoggedIn);
  }
  CZEMBAdminLoginDlg again(prompts, config, loggedIn);
  EXPECT_FALSE(Find<QWidget>(again, 32994)->isEnabled());
  EXPECT_TRUE(Find<QWidget>(again, 32995)->isEnabled());
  again.show();
  ASSERT_TRUE(Press(again, 32995));
  EXPECT_FALSE(loggedIn);
  EXPECT_EQ(again.result(), CZEMBAdminLoginDlg::kLoggedOut);
  CZEMBAdminLoginDlg third(prompts, config, loggedIn);
  third.show();
  ASSERT_TRUE(Press(third, 32996));
  EXPECT_EQ(third.result(), CZEMBAdminLoginDlg::kExit);
}

// The password typed, Enter (of the main keys or the keypad) logs in as the button does.
TEST_F(AdminDialog, EnterAfterThePasswordLogsIn) {
  StartupConfig config = Start();
  const std::pair<Qt::Key, Qt::KeyboardModifiers> enterKeys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                                 {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& [key, modifiers] : enterKeys) {
    bool loggedIn = false;
    prompts.messages.clear();
    CZEMBAdminLoginDlg dialog(prompts, config, loggedIn);
    dialog.show();
    auto* password = Find<QLineEdit>(dialog, 32993);
    Type(dialog, 32993, "58392");
    QTest::keyClick(password, key, modifiers);
    EXPECT_EQ(prompts.messages, (Log{"密码有误，请重新输入"})) << key;
    EXPECT_FALSE(loggedIn);
    EXPECT_TRUE(dialog.isVisible());
    Type(dialog, 32993, "583920");
    QTest::keyClick(password, key, modifiers);
    EXPECT_TRUE(loggedIn) << key;
    EXPECT_EQ(dialog.result(), CZEMBAdminLoginDlg::kLoggedIn);
  }
}

TEST_F(AdminDialog, AChangedPasswordIsStoredHashedAndOpensTheNextRun) {
  StartupConfig config = Start();
  bool loggedIn = false;
  CZEMBAdminLoginDlg dialog(prompts, config, loggedIn);
  dialog.show();
  ASSERT_TRUE(Press(dialog, 1039));
  EXPECT_TRUE(dialog.Expanded());
  EXPECT_TRUE(Find<QWidget>(dialog, 1040)->isVisible());
  dialog_test::SavePicture(dialog, "admin_login_dialog_expanded");

  struct CHANGE_CASE {
    const char* old;
    const char* fresh;
    const char* again;
    const char* message;
  };
  const CHANGE_CASE refused[] = {
      {"583920", "1234567", "1234567", "密码长度不大于6！"},
      {"583921", "abc", "abc", "修改失败，请确认新旧密码是否正确！"},
      {"583920", "abc", "abd", "修改失败，请确认新旧密码是否正确！"},
      {"583920", "", "", "新密码不能为空！"},
  };
  for (const CHANGE_CASE& change : refused) {
    prompts.messages.clear();
    Type(dialog, 1040, change.old);
    Type(dialog, 1048, change.fresh);
    Type(dialog, 1008, change.again);
    ASSERT_TRUE(Press(dialog, 1049));
    EXPECT_EQ(prompts.messages, (Log{change.message})) << change.fresh;
  }
  EXPECT_EQ(Ini("ADMIN", "LoginPwd"), "<none>") << "nothing stored yet";

  prompts.messages.clear();
  Type(dialog, 1040, "583920");
  Type(dialog, 1048, "密码ab12");
  Type(dialog, 1008, "密码ab12");
  ASSERT_TRUE(Press(dialog, 1049));
  EXPECT_EQ(prompts.messages, (Log{"修改成功！"}));
  EXPECT_TRUE(dialog.isVisible());
  const std::string stored = Ini("ADMIN", "LoginPwd");
  EXPECT_TRUE(platform::IsPasswordHash(stored)) << "never in clear";
  std::ifstream file(root / "data" / "ZEMB" / "Config.INI");
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content.find("密码ab12"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat((root / "data" / "ZEMB" / "Config.INI").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The next run logs in with the new password only.
  StartupConfig restarted = Start();
  bool nextLogin = false;
  CZEMBAdminLoginDlg next(prompts, restarted, nextLogin);
  next.show();
  Type(next, 32993, "583920");
  ASSERT_TRUE(Press(next, 32994));
  EXPECT_FALSE(nextLogin);
  Type(next, 32993, "密码ab12");
  ASSERT_TRUE(Press(next, 32994));
  EXPECT_TRUE(nextLogin);
}

TEST_F(AdminDialog, APasswordThatCannotBeWrittenIsReportedAndTheOldOneStays) {
  StartupConfig config = Start();
  // A settings folder that is a file: no write can succeed, whoever runs the test.
  { std::ofstream(root / "blocker") << "x"; }
  config.configIniPath = root / "blocker" / "Config.INI";
  bool loggedIn = false;
  CZEMBAdminLoginDlg dialog(prompts, config, loggedIn);
  ASSERT_TRUE(Press(dialog, 1039));
  Type(dialog, 1040, "583920");
  Type(dialog, 1048, "new1");
  Type(dialog, 1008, "new1");
  ASSERT_TRUE(Press(dialog, 1049));
  EXPECT_EQ(prompts.messages, (Log{"密码保存失败，密码未修改！"}));
  EXPECT_TRUE(VerifyAdminPassword(config, "583920"));
  EXPECT_FALSE(VerifyAdminPassword(config, "new1"));
}

TEST_F(AdminDialog, AnUnreadableSettingsFileRefusesLoginSaying) {
  StartupConfig config = Start();
  // Made unreadable after the start: the login reads the file as it is now.
  { std::ofstream(config.configIniPath, std::ios::binary) << "[ADMIN]\nLoginPwd=\xC3\xDC\n"; }
  bool loggedIn = false;
  CZEMBAdminLoginDlg dialog(prompts, config, loggedIn, "en");
  Type(dialog, 32993, "583920");
  ASSERT_TRUE(Press(dialog, 32994));
  EXPECT_FALSE(loggedIn);
  EXPECT_EQ(prompts.messages, (Log{"Config.INI cannot be read: administrator login is refused!"}));
}

// Two copies of the program run by one user share Config.INI: each logs in and changes the password against the
// one stored now, not the one it read at its start, so neither change is made blind over the other's.
TEST_F(AdminDialog, TwoProgramsChangeThePasswordEachAgainstTheOtherOnesChange) {
  StartupConfig first = Start(), second = Start();
  bool firstLoggedIn = false, secondLoggedIn = false;
  CZEMBAdminLoginDlg inFirst(prompts, first, firstLoggedIn), inSecond(prompts, second, secondLoggedIn);
  const auto change = [this](CZEMBAdminLoginDlg& dialog, const char* old, const char* fresh) {
    prompts.messages.clear();
    Type(dialog, 1040, old);
    Type(dialog, 1048, fresh);
    Type(dialog, 1008, fresh);
    EXPECT_TRUE(Press(dialog, 1049));
    return prompts.messages;
  };
  for (CZEMBAdminLoginDlg* dialog : {&inFirst, &inSecond}) {
    dialog->show();
    ASSERT_TRUE(Press(*dialog, 1039));
  }
  EXPECT_EQ(change(inFirst, "583920", "first"), (Log{"修改成功！"}));
  EXPECT_EQ(change(inSecond, "583920", "third"), (Log{"修改失败，请确认新旧密码是否正确！"}))
      << "the second program's old password is no longer the stored one";
  EXPECT_TRUE(VerifyAdminPassword(LoadStartupConfig(root / "data", root / "work"), "first")) << "not overwritten";
  EXPECT_EQ(change(inSecond, "first", "second"), (Log{"修改成功！"})) << "made against the first's change";

  prompts.messages.clear();
  Type(inFirst, 32993, "first");
  ASSERT_TRUE(Press(inFirst, 32994));
  EXPECT_EQ(prompts.messages, (Log{"密码有误，请重新输入"})) << "the first logs in with the password stored now";
  EXPECT_FALSE(firstLoggedIn);
  Type(inFirst, 32993, "second");
  ASSERT_TRUE(Press(inFirst, 32994));
  EXPECT_TRUE(firstLoggedIn);
}

class FakeChooser : public ILogoFileChooser {
 public:
  std::optional<fs::path> file;
  std::optional<fs::path> ChooseLogoFile(QWidget*) override { return file; }
};

class InterfaceDialog : public SettingsFolder {
 protected:
  InterfaceDialog() {
    config = Start();
    settings.configIni = config.configIniPath;
    settings.exeFolder = root / "work";
  }
  void WritePicture(const fs::path& file, QColor colour, const char* format = "PNG") {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format));
  }
  // The names in the program's folder.
  std::set<std::string> WorkFolder() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / "work")) names.insert(entry.path().filename().string());
    return names;
  }
  StartupConfig config;
  FakeChooser chooser;
  INTERFACE_SETTINGS settings;
};

TEST_F(InterfaceDialog, OkWritesTitleLayoutAndLogoAndShowsTheRestartNotice) {
  WritePicture(root / "brand.png", QColor(200, 10, 10));
  CZEMBInterfaceDlg dialog(prompts, chooser, settings);
  EXPECT_EQ(Find<QLineEdit>(dialog, 34007)->text(), "ZEMB");
  EXPECT_TRUE(Find<QRadioButton>(dialog, 34009)->isChecked()) << "UI2 by default";
  EXPECT_EQ(dialog.Preview().pixelColor(80, 60), BuiltInLogo().scaled(160, 120).pixelColor(80, 60));
  dialog.show();
  chooser.file = root / "brand.png";
  ASSERT_TRUE(Press(dialog, 34011));
  EXPECT_EQ(dialog.Preview().pixelColor(80, 60), QColor(200, 10, 10));
  EXPECT_FALSE(fs::exists(root / "work" / "brand.png")) << "copied at OK";
  EXPECT_EQ(Ini("LOGOIMG", "ImgFile"), "<none>") << "nothing written before OK";
  dialog_test::SavePicture(dialog, "interface_dialog");
  // The chosen file changes after the choice: what was shown is what is kept.
  WritePicture(root / "brand.png", QColor(0, 150, 0));

  Type(dialog, 34007, "  控制室 A  ");
  Find<QRadioButton>(dialog, 34008)->click();
  ASSERT_TRUE(Press(dialog, 1));
  EXPECT_EQ(prompts.messages, (Log{"为了使设置有效，请重启该软件!"}));
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(Ini("APPTITLE", "Title"), "控制室 A");
  EXPECT_EQ(Ini("UILAYOUT", "Layout"), "UI1");
  EXPECT_EQ(Ini("LOGOIMG", "ImgFile"), "brand.png");
  EXPECT_EQ(ReadAppTitle(config.configIniPath), "控制室 A");
  QImage copied;
  ASSERT_EQ(LoadLogoImageFile(root / "work" / "brand.png", copied), LogoLoad::kLoaded);
  EXPECT_EQ(copied.pixelColor(20, 15), QColor(200, 10, 10));

  // The next opening shows the stored title, logo and layout; an empty title is stored as "ZEMB".
  CZEMBInterfaceDlg next(prompts, chooser, settings);
  EXPECT_EQ(Find<QLineEdit>(next, 34007)->text(), "控制室 A");
  EXPECT_TRUE(Find<QRadioButton>(next, 34008)->isChecked());
  EXPECT_EQ(next.Preview().pixelColor(80, 60), QColor(200, 10, 10));
  Type(next, 34007, "");
  ASSERT_TRUE(Press(next, 1));
  EXPECT_EQ(Ini("APPTITLE", "Title"), "ZEMB");
}

// The dialog opens on the settings as the file holds them now, which another copy of the program may have
// written since this one started; OK with nothing changed writes nothing.
TEST_F(InterfaceDialog, ItOpensOnWhatTheFileHoldsNowAndAnUnchangedOkWritesNothing) {
  CZEMBInterfaceDlg before(prompts, chooser, settings);
  ASSERT_TRUE(Press(before, 1));
  EXPECT_FALSE(fs::exists(config.configIniPath)) << "nothing changed, nothing written";

  WritePicture(root / "work" / "wall-b.png", QColor(20, 120, 220));
  ASSERT_TRUE(platform::IniWriteString("APPTITLE", "Title", "调度大厅 B", config.configIniPath));
  ASSERT_TRUE(platform::IniWriteString("UILAYOUT", "Layout", "UI1", config.configIniPath));
  ASSERT_TRUE(platform::IniWriteString("LOGOIMG", "ImgFile", "wall-b.png", config.configIniPath));
  ASSERT_EQ(config.uiLayout, "UI2") << "this program started before the change";

  CZEMBInterfaceDlg dialog(prompts, chooser, settings);
  EXPECT_EQ(Find<QLineEdit>(dialog, 34007)->text(), "调度大厅 B");
  EXPECT_TRUE(Find<QRadioButton>(dialog, 34008)->isChecked());
  EXPECT_EQ(dialog.Preview().pixelColor(80, 60), QColor(20, 120, 220));
  dialog_test::SavePicture(dialog, "interface_dialog_opened");
  // Typed back as it was, a setting is unchanged: the trimmed title and the layout clicked twice.
  Type(dialog, 34007, " 调度大厅 B ");
  Find<QRadioButton>(dialog, 34009)->click();
  Find<QRadioButton>(dialog, 34008)->click();
  ASSERT_TRUE(platform::IniWriteString("APPTITLE", "Title", "changed meanwhile", config.configIniPath));
  ASSERT_TRUE(Press(dialog, 1));
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(Ini("APPTITLE", "Title"), "changed meanwhile") << "an unchanged field is not written back";
  EXPECT_EQ(Ini("UILAYOUT", "Layout"), "UI1");
  EXPECT_EQ(Ini("LOGOIMG", "ImgFile"), "wall-b.png");
}

// Two programs of one user on one data folder (two work folders), each started, and each dialog opened, before
// the other's change: each writes only what its operator changed, so neither undoes the other's setting.
TEST_F(InterfaceDialog, TwoProgramsOnOneDataFolderKeepEachOthersSettings) {
  fs::create_directories(root / "work-b");
  WritePicture(root / "brand.png", QColor(200, 10, 10));
  using Act = std::function<void(QDialog&)>;
  const Act setTitle = [](QDialog& dialog) { Type(dialog, 34007, "标题 A"); };
  const Act setLayout = [](QDialog& dialog) { Find<QRadioButton>(dialog, 34008)->click(); };
  const Act chooseLogo = [](QDialog& dialog) { ASSERT_TRUE(Press(dialog, 34011)); };
  const Act defaultLogo = [](QDialog& dialog) { ASSERT_TRUE(Press(dialog, 34012)); };
  struct Case {
    const char* what;
    Act first, second;
    bool nested;  // the second's dialog runs while the first's is open, before its OK
    const char *title, *layout, *logo;
  };
  const Case cases[] = {
      {"title, then layout", setTitle, setLayout, false, "标题 A", "UI1", "<none>"},
      {"layout, then title", setLayout, setTitle, false, "标题 A", "UI1", "<none>"},
      {"both open: title, layout", setTitle, setLayout, true, "标题 A", "UI1", "<none>"},
      {"both open: layout, title", setLayout, setTitle, true, "标题 A", "UI1", "<none>"},
      {"logo, then title", chooseLogo, setTitle, false, "标题 A", "<none>", "brand.png"},
      {"both open: title, logo", setTitle, chooseLogo, true, "标题 A", "<none>", "brand.png"},
      // The first showed the built-in logo and keeps it: its logo setting is unchanged and not written.
      {"default logo, then layout", defaultLogo, setLayout, true, "<none>", "UI1", "<none>"},
      {"both open: default logo, logo", defaultLogo, chooseLogo, true, "<none>", "<none>", "brand.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& file : {config.configIniPath, root / "work" / "brand.png", root / "work-b" / "brand.png"}) {
      fs::remove(file);
    }
    StartupConfig programA = Start(), programB = LoadStartupConfig(root / "data", root / "work-b");
    chooser.file = root / "brand.png";
    const auto services = [&](StartupConfig& program, const std::function<void(QDialog&)>& act) {
      SETTINGS_DIALOG_SERVICES run;
      run.prompts = &prompts;
      run.logoChooser = &chooser;
      run.config = &program;
      run.exeFolder = program.workFolder;
      run.runDialog = [act](QDialog& dialog) {
        dialog.show();
        act(dialog);
        EXPECT_TRUE(Press(dialog, 1));
        return dialog.result();
      };
      return run;
    };
    SETTINGS_DIALOG_SERVICES second = services(programB, c.second);
    SETTINGS_DIALOG_SERVICES first = services(programA, [&](QDialog& dialog) {
      if (c.nested) {
        EXPECT_TRUE(RunInterfaceDialog(second, nullptr));
      }
      c.first(dialog);
    });
    EXPECT_TRUE(RunInterfaceDialog(first, nullptr));
    if (!c.nested) {
      EXPECT_TRUE(RunInterfaceDialog(second, nullptr));
    }
    EXPECT_EQ(Ini("APPTITLE", "Title"), c.title);
    EXPECT_EQ(Ini("UILAYOUT", "Layout"), c.layout);
    EXPECT_EQ(Ini("LOGOIMG", "ImgFile"), c.logo);
  }
}

// A chosen picture whose file name the settings file cannot hold as it is (a control character, a blank at either
// end) is copied as "logo" with its extension, or without one that is no plain name either: the setting names the
// copy, and the next opening shows it.
TEST_F(InterfaceDialog, AChosenLogoWhoseNameIsNotPlainIsCopiedUnderAPlainName) {
  const struct {
    std::string chosen, stored;
  } cases[] = {
      {" brand.png", "logo.png"},      {"bra\nnd.png", "logo.png"},   {"bra\tnd.png", "logo.png"},
      {"\x1b[31mbrand.png", "logo.png"}, {"brand\x7f.png", "logo.png"}, {"brand.png ", "logo"},
      {"brand.p\rng", "logo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.chosen));
    fs::remove(config.configIniPath);
    fs::remove_all(root / "work");
    fs::create_directory(root / "work");
    WritePicture(root / c.chosen, QColor(200, 10, 10));
    chooser.file = root / c.chosen;
    CZEMBInterfaceDlg dialog(prompts, chooser, settings);
    ASSERT_TRUE(Press(dialog, 34011));
    ASSERT_TRUE(Press(dialog, 1));
    EXPECT_EQ(Ini("LOGOIMG", "ImgFile"), c.stored);
    EXPECT_TRUE(fs::exists(root / "work" / c.stored));
    CZEMBInterfaceDlg next(prompts, chooser, settings);
    EXPECT_EQ(next.Preview().pixelColor(80, 60), QColor(200, 10, 10));
    fs::remove(root / c.chosen);
  }
}

TEST_F(InterfaceDialog, ACopiedLogoNeverOverwritesAFileOfTheProgramFolder) {
  WritePicture(root / "Resource.db", QColor(0, 0, 200));  // a picture that bears a program file's name
  WritePicture(root / "logo.png", QColor(0, 200, 0));
  { std::ofstream(root / "work" / "logo.png") << "keep"; }
  { std::ofstream(root / "work" / "logo-2.png") << "keep too"; }
  const auto databaseSize = fs::file_size(root / "work" / "Resource.db");
  const auto chooseAndSave = [&](const char* name) {
    CZEMBInterfaceDlg dialog(prompts, chooser, settings);
    chooser.file = root / name;
    EXPECT_TRUE(Press(dialog, 34011));
    EXPECT_TRUE(Press(dialog, 1));
    return Ini("LOGOIMG", "ImgFile");
  };
  EXPECT_EQ(chooseAndSave("Resource.db"), "Resource-2.db");
  EXPECT_EQ(fs::file_size(root / "work" / "Resource.db"), databaseSize);
  EXPECT_EQ(chooseAndSave("logo.png"), "logo-3.png");
  std::ifstream kept(root / "work" / "logo.png");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");

  // A file that is no picture, or that is missing, is refused and the dialog stays as it was.
  { std::ofstream(root / "notes.png") << "no picture"; }
  CZEMBInterfaceDlg dialog(prompts, chooser, settings);
  const QImage shown = dialog.Preview();
  for (const char* name : {"notes.png", "missing.png"}) {
    prompts.messages.clear();
    chooser.file = root / name;
    ASSERT_TRUE(Press(dialog, 34011));
    EXPECT_EQ(prompts.messages, (Log{"无法使用该图片作为Logo！"}));
    EXPECT_EQ(dialog.Preview(), shown);
  }
  prompts.messages.clear();
  ASSERT_TRUE(Press(dialog, 1));
  EXPECT_EQ(prompts.messages, (Log{"为了使设置有效，请重启该软件!"}));
  EXPECT_EQ(Ini("LOGOIMG", "ImgFile"), "logo-3.png") << "no logo was chosen";
  EXPECT_FALSE(fs::exists(root / "work" / "notes.png"));
}

// Whatever the operator did in the dialog, a cancel (its button, Escape, the title bar's close button) leaves
// Config.INI, which the user's other installations share, and the program's folder as they were: not one byte
// of the file, not its inode, no copied picture.
TEST_F(InterfaceDialog, ACancelLeavesTheSettingsFileAndTheFolderAsTheyWere) {
  const std::string stored =
      "\xEF\xBB\xBF; the wall of hall B\r\n[APPTITLE]\r\nTitle=调度大厅 B\r\n\r\n[LOGOIMG]\r\nImgFile=wall-b.png\r\n"
      "[UILAYOUT]\r\nLayout=UI1\r\n[SerialPorts]\r\nCOM1=/dev/ttyUSB0\r\n";
  WritePicture(root / "work" / "wall-b.png", QColor(20, 120, 220));
  WritePicture(root / "brand.png", QColor(200, 10, 10));
  using Act = std::function<void(CZEMBInterfaceDlg&)>;
  const Act defaultLogo = [](CZEMBInterfaceDlg& dialog) { EXPECT_TRUE(Press(dialog, 34012)); };
  const Act chooseLogo = [](CZEMBInterfaceDlg& dialog) { EXPECT_TRUE(Press(dialog, 34011)); };
  const Act everything = [&](CZEMBInterfaceDlg& dialog) {
    chooseLogo(dialog);
    defaultLogo(dialog);
    chooseLogo(dialog);
    Type(dialog, 34007, "另一个标题");
    Find<QRadioButton>(dialog, 34009)->click();
  };
  const Act byButton = [](CZEMBInterfaceDlg& dialog) { EXPECT_TRUE(Press(dialog, 2)); };
  const Act byEscape = [](CZEMBInterfaceDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); };
  const Act byClose = [](CZEMBInterfaceDlg& dialog) { dialog.close(); };
  const struct {
    const char* what;
    Act act, cancel;
  } cases[] = {
      {"默认LOGO, 取消", defaultLogo, byButton},
      {"默认LOGO, Escape", defaultLogo, byEscape},
      {"打开, 取消", chooseLogo, byButton},
      {"every change, the close button", everything, byClose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::WriteBytes(config.configIniPath, stored);
    struct stat before {};
    ASSERT_EQ(stat(config.configIniPath.c_str(), &before), 0);
    const std::set<std::string> folder = WorkFolder();
    prompts.messages.clear();
    chooser.file = root / "brand.png";
    CZEMBInterfaceDlg dialog(prompts, chooser, settings);
    dialog.show();
    c.act(dialog);
    c.cancel(dialog);
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(test_support::ReadBytes(config.configIniPath), stored);
    struct stat after {};
    ASSERT_EQ(stat(config.configIniPath.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was written anew";
    EXPECT_EQ(WorkFolder(), folder);
    EXPECT_TRUE(prompts.messages.empty());
  }
}

// 默认LOGO stores the built-in logo at OK when the dialog showed another setting, also a name the program does
// not read (outside its folder); where the setting already was the built-in one, and after a picture chosen
// and then 默认LOGO, it is unchanged and nothing is written or copied.
TEST_F(InterfaceDialog, DefaultLogoIsStoredAtOkWhereTheSettingWasAnother) {
  WritePicture(root / "brand.png", QColor(200, 10, 10));
  chooser.file = root / "brand.png";
  const struct {
    const char* what;
    const char* stored;  // nullptr: no Config.INI
    bool chooseFirst;
    bool written;
  } cases[] = {
      {"a name outside the folder", "../outside.png", false, true},
      {"a picture of the folder", "wall-b.png", false, true},
      {"a picture of the folder, a picture chosen first", "wall-b.png", true, true},
      {"no setting", nullptr, false, false},
      {"no setting, a picture chosen first", nullptr, true, false},
      {"the built-in logo, a picture chosen first", "", true, false},
  };
  WritePicture(root / "outside.png", QColor(0, 0, 255));
  WritePicture(root / "work" / "wall-b.png", QColor(20, 120, 220));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(config.configIniPath);
    if (c.stored) {
      ASSERT_TRUE(platform::IniWriteString("LOGOIMG", "ImgFile", c.stored, config.configIniPath));
    }
    const std::string before = c.stored ? test_support::ReadBytes(config.configIniPath) : "";
    CZEMBInterfaceDlg dialog(prompts, chooser, settings);
    EXPECT_NE(dialog.Preview().pixelColor(80, 60), QColor(0, 0, 255)) << "a name outside the folder is not read";
    dialog.show();
    if (c.chooseFirst) {
      ASSERT_TRUE(Press(dialog, 34011));
    }
    ASSERT_TRUE(Press(dialog, 34012));
    EXPECT_EQ(dialog.Preview().pixelColor(80, 60), BuiltInLogo().scaled(160, 120).pixelColor(80, 60));
    ASSERT_TRUE(Press(dialog, 1));
    EXPECT_EQ(dialog.result(), 1);
    if (c.written) {
      EXPECT_EQ(Ini("LOGOIMG", "ImgFile"), "");
    } else {
      EXPECT_EQ(fs::exists(config.configIniPath), c.stored != nullptr);
      EXPECT_EQ(c.stored ? test_support::ReadBytes(config.configIniPath) : "", before) << "nothing written";
    }
    EXPECT_FALSE(fs::exists(root / "work" / "brand.png")) << "the picture chosen before was not kept";
  }
}

// OK ends the program (the main frame closes after it): the dialog says so, in the interface's language, before
// the operator presses it.
TEST_F(InterfaceDialog, TheDialogSaysThatOkEndsTheProgram) {
  const struct {
    const char* language;
    const char* words;
  } cases[] = {{"chs", "按“确定”后程序将关闭，设置在下次启动时生效。"},
               {"en", "OK closes ZEMB; the settings take effect at its next start."}};
  for (const auto& c : cases) {
    settings.language = c.language;
    CZEMBInterfaceDlg dialog(prompts, chooser, settings);
    dialog.show();
    auto* notice = dialog.findChild<QLabel*>("okEndsProgram");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text().toStdString(), c.words);
    // Above the buttons it speaks of.
    EXPECT_LT(notice->mapTo(&dialog, QPoint(0, notice->height())).y(),
              Find<QWidget>(dialog, 1)->mapTo(&dialog, QPoint(0, 0)).y());
    // In a place of its own: it covers none of the dialog's other parts.
    for (const QWidget* part : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (part != notice && part->isVisible()) {
        EXPECT_FALSE(part->geometry().intersects(notice->geometry())) << part->metaObject()->className();
      }
    }
    dialog_test::SavePicture(dialog, (std::string("interface_dialog_ok_ends_") + c.language).c_str());
  }
}

// A save that fails stays open, says why, tells nothing of a restart and leaves nothing behind: no setting
// written, or no picture copied that no setting names.
TEST_F(InterfaceDialog, SettingsThatCannotBeWrittenAreReportedWithoutTheRestartNotice) {
  { std::ofstream(root / "blocker") << "x"; }
  WritePicture(root / "brand.png", QColor(200, 10, 10));
  chooser.file = root / "brand.png";
  const struct {
    const char* what;
    fs::path configIni, folder;
    const char* message;
  } cases[] = {
      {"Config.INI cannot be written", root / "blocker" / "Config.INI", root / "work", "界面设置保存失败！"},
      {"the picture cannot be copied", config.configIniPath, root / "blocker" / "work", "无法使用该图片作为Logo！"},
  };
  const std::set<std::string> folder = WorkFolder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prompts.messages.clear();
    settings.configIni = c.configIni;
    settings.exeFolder = c.folder;
    CZEMBInterfaceDlg dialog(prompts, chooser, settings);
    dialog.show();
    Type(dialog, 34007, "new title");
    ASSERT_TRUE(Press(dialog, 34011));
    ASSERT_TRUE(Press(dialog, 1));
    EXPECT_EQ(prompts.messages, (Log{c.message}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(fs::exists(config.configIniPath)) << "no setting written";
    EXPECT_EQ(WorkFolder(), folder) << "the copy is gone";
  }
}

}  // namespace
