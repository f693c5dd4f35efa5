#pragma once
// The administrator dialog: logs the administrator in and out (the frame enables its unit adjustment
// commands while logged in) and changes the administrator password, which Config.INI keeps as a salted
// hash. Its end codes: 32994 after a login, 32995 after a logout, 32996 from "退出", 2 on cancel; the
// caller reads the logged-in flag, not the code.
#include <QDialog>

#include <string>

#include "gui/ui_text.h"

class QLineEdit;
class QPushButton;
class IDialogPrompts;
struct StartupConfig;

class CZEMBAdminLoginDlg : public QDialog {
 public:
  // The new password's length limit, in characters.
  static constexpr std::size_t kMaximumPasswordChars = 6;
  static constexpr int kLoggedIn = 32994;
  static constexpr int kLoggedOut = 32995;
  static constexpr int kExit = 32996;

  // config: the start-up configuration whose administrator password is checked and changed.
  // adminLoggedIn: the process's flag, set by a login and cleared by a logout.
  CZEMBAdminLoginDlg(IDialogPrompts& prompts, StartupConfig& config, bool& adminLoggedIn,
                     std::string language = "chs", QWidget* parent = nullptr);

  bool Expanded() const { return expanded_; }

  // Cancel (Escape, the title bar's close button) ends the dialog with code 2, IDCANCEL.
  void reject() override { done(2); }

 private:
  void LogIn();
  void LogOut();
  void ToggleChangeSection();
  void ChangePassword();
  void Message(const UI_TEXT_PAIR& pair);

  IDialogPrompts& prompts_;
  StartupConfig& config_;
  bool& adminLoggedIn_;
  std::string language_;
  bool expanded_ = false;
  QLineEdit* password_ = nullptr;
  QLineEdit* oldPassword_ = nullptr;
  QLineEdit* newPassword_ = nullptr;
  QLineEdit* confirmation_ = nullptr;
  QWidget* changeSection_ = nullptr;
};
