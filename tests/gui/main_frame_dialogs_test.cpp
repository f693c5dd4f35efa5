// The frame's commands run the unit, administrator and interface dialogs, and the administrator's login
// and logout gate the adjustment commands.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include <filesystem>
#include <unistd.h>

#include "gui/dialogs/dialog_prompts.h"
#include "gui/dialogs/frame_dialogs.h"
#include "gui/dialogs/interface_dialog.h"
#include "gui/view_ids.h"
#include "main_frame_fixture.h"
#include "server/startup_config.h"

namespace {

// Collects message texts instead of showing boxes, and answers no to each question.
class FramePrompts : public IDialogPrompts {
 public:
  std::vector<std::string> messages;
  void ShowMessage(QWidget*, const std::string& text) override { messages.push_back(text); }
  bool Confirm(QWidget*, const std::string&) override { return false; }
  void Beep() override {}
};

// Behaves like an operator who cancels the file choice.
class FrameNoLogo : public ILogoFileChooser {
 public:
  std::optional<std::filesystem::path> ChooseLogoFile(QWidget*) override { return std::nullopt; }
};

// Finds buttons by object name, so id 32994 is looked up as "idc32994". A missing button makes the
// ASSERT leave this helper only; the calling test goes on, marked as failed.
void PressInDialog(QDialog& dialog, int id) {
  auto* button = dialog.findChild<QAbstractButton*>(QStringLiteral("idc%1").arg(id));
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// Adds the dialog services to the shared frame fixture. They point at members of this fixture, so
// PlugInto must be called on a frame before its dialog commands are used.
class MainFrameUnitDialogs : public gui_test::MainFrameTest {
 protected:
  void PlugInto(CMainFrame& frame) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("zemb-frame-dialogs-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    config.configIniPath = folder / "Config.INI";
    config.adminPassword = kDefaultAdminPassword;
    services.prompts = &prompts;
    services.logoChooser = &chooser;
    services.config = &config;
    services.exeFolder = folder;
    // Replaces the modal loop, which would block the test: notes the title, lets the scripted
    // operator act, then closes the dialog.
    services.runDialog = [this](QDialog& dialog) {
      titles.push_back(dialog.windowTitle().toStdString());
      if (operatorActs) operatorActs(dialog);
      // Rejects a dialog that is still open or has result 0; one hidden with another result keeps
      // it, so its caller sees what the operator chose.
      if (dialog.isVisible() || dialog.result() == 0) dialog.reject();
      return dialog.result();
    };
    PlugUnitAndSettingsDialogs(frame, services);
  }
  void TearDown() override {
    gui_test::MainFrameTest::TearDown();
    // The error_code form reports a failed removal without throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  bool AdjustmentEnabled() {
    // The six commands must switch together. With five enabled and one disabled, all is false and
    // any is true, and the EXPECT_EQ fails.
    bool all = true, any = false;
    for (int command : {32981, 32982, 32983, 32984, 32985, 32986}) {
      all = all && frame->CommandAction(command)->isEnabled();
      any = any || frame->CommandAction(command)->isEnabled();
    }
    EXPECT_EQ(all, any);
    return all;
  }

  std::filesystem::path folder;
  StartupConfig config;
  FramePrompts prompts;
  FrameNoLogo chooser;
  SETTINGS_DIALOG_SERVICES services;
  std::vector<std::string> titles;
  std::function<void(QDialog&)> operatorActs;  // what the operator does before the dialog is closed
};

TEST_F(MainFrameUnitDialogs, TheAdministratorGatesTheAdjustmentDialogsThatTheCommandsOpen) {
  AddWall(gui_test::MakeWall(2, 2));
  CMainFrame& f = MakeFrame();
  f.InitResourceViews();
  PlugInto(f);
  EXPECT_FALSE(AdjustmentEnabled());

  // Makes an operator who types the given password and presses the login button. Button ids belong
  // to their dialog: 32994 here is not the frame command of the same number used below.
  auto logIn = [](const char* password) {
    return [password](QDialog& dialog) {
      dialog.findChild<QLineEdit*>("idc32993")->setText(password);
      PressInDialog(dialog, 32994);
    };
  };
  // A wrong password must leave the state as it was and show exactly one message.
  operatorActs = logIn("58392");
  f.OnCommand(cmd::kAdministrator);
  EXPECT_FALSE(f.AdminLoggedIn());
  EXPECT_FALSE(AdjustmentEnabled());
  EXPECT_EQ(prompts.messages, (std::vector<std::string>{"密码有误，请重新输入"}));
  operatorActs = logIn(kDefaultAdminPassword);
  // Goes through the other administrator command, so both are shown to open the same login.
  f.OnCommand(cmd::kMenuAdministrator);
  EXPECT_TRUE(f.AdminLoggedIn());
  EXPECT_TRUE(AdjustmentEnabled());

  // No operator now: each dialog is opened and rejected at once. The titles are cleared because
  // the two logins have already added theirs.
  operatorActs = nullptr;
  titles.clear();
  // Nine commands must give nine titles in the same order, which ties each command to its dialog.
  for (int command : {32981, 32982, 32983, 32984, 32985, 32986, 32990, 32994, 33006}) f.OnCommand(command);
  EXPECT_EQ(titles, (std::vector<std::string>{"参数调整", "系统功能设置", "色彩修正", "边缘融合", "遥控器", "异型拼接",
                                              "地址设置", "飞行字幕", "界面设置"}));
  EXPECT_TRUE(units.calls.empty()) << "opening and closing sends nothing";
  EXPECT_EQ(shutDowns, 0) << "a cancelled interface dialog leaves the frame open";

  // Logging out must disable the six commands again, not just clear the login flag.
  operatorActs = [](QDialog& dialog) { PressInDialog(dialog, 32995); };
  f.OnCommand(cmd::kAdministrator);
  EXPECT_FALSE(f.AdminLoggedIn());
  EXPECT_FALSE(AdjustmentEnabled());
}

TEST_F(MainFrameUnitDialogs, UnitDialogsSendThroughTheFramesSenderToTheWallShown) {
  AddWall(gui_test::MakeWall(2, 2));
  CMainFrame& f = MakeFrame();
  f.InitResourceViews();
  PlugInto(f);
  // The same press is tried before and after the login, so only the login can explain the
  // difference in calls.
  operatorActs = [](QDialog& dialog) { PressInDialog(dialog, 32947); };
  f.OnCommand(32985);
  ASSERT_EQ(units.calls.size(), 0u) << "the remote control waits for the administrator";
  operatorActs = [](QDialog& dialog) {
    dialog.findChild<QLineEdit*>("idc32993")->setText(kDefaultAdminPassword);
    PressInDialog(dialog, 32994);
  };
  f.OnCommand(cmd::kAdministrator);
  // Set again because the login step replaced the operator's action.
  operatorActs = [](QDialog& dialog) { PressInDialog(dialog, 32947); };
  f.OnCommand(32985);
  ASSERT_EQ(units.calls.size(), 1u);
  // The send must name the wall the frame shows and carry this single option.
  EXPECT_EQ(units.calls[0], (gui_test::UNIT_CALL{gui_test::kWallOid, "", {{"OSDMENU", "VIRTUALKEY_MENU"}}}));
}

}  // namespace
