/*
 * Builds the administrator dialog and carries out login, logout and the password change. The
 * logged-in state is a flag of the caller, held by reference; login and logout write it and then
 * close the dialog with their own end code. The password check and the password change both work
 * on the configuration passed in. A failure shows a message in the dialog's language and leaves
 * the dialog open for another try.
 */
#include "gui/dialogs/admin_login_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogs/dialog_prompts.h"
#include "gui/dialogs/unit_dialog.h"
#include "platform/text.h"
#include "server/admin_password.h"

namespace {

constexpr UI_TEXT_PAIR kWrongPassword{"密码有误，请重新输入", "Password is wrong, input again!"};
constexpr UI_TEXT_PAIR kPasswordTooLong{"密码长度不大于6！", "Password length can't be more than 6!"};
constexpr UI_TEXT_PAIR kPasswordEmpty{"新密码不能为空！", "New password can't be empty!"};
constexpr UI_TEXT_PAIR kModifyFailed{"修改失败，请确认新旧密码是否正确！", "Modify failed!"};
constexpr UI_TEXT_PAIR kPasswordNotStored{"密码保存失败，密码未修改！", "Saving the password failed; it is unchanged!"};
constexpr UI_TEXT_PAIR kLoginRefused{"配置文件无法读取，管理员登录被拒绝！",
                                     "Config.INI cannot be read: administrator login is refused!"};
constexpr UI_TEXT_PAIR kModified{"修改成功！", "Modified sucsessfully!"};

// All four password fields are made here, so none of them shows its characters as typed.
QLineEdit* MakePasswordEdit(int id, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(ControlName(id));
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

}  // namespace

// The prompts, the configuration and the flag are kept as references and must outlive the dialog.
CZEMBAdminLoginDlg::CZEMBAdminLoginDlg(IDialogPrompts& prompts, StartupConfig& config, bool& adminLoggedIn,
                                       std::string language, QWidget* parent)
    : QDialog(parent), prompts_(prompts), config_(config), adminLoggedIn_(adminLoggedIn), language_(std::move(language)) {
  setWindowTitle(QStringLiteral("管理员"));
  auto* layout = new QVBoxLayout(this);
  // The fixed-size constraint makes the dialog follow its layout, so it grows and shrinks as the
  // change section is shown and hidden.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  auto* login = new QGridLayout;
  auto* label = new QLabel(QStringLiteral("管理员密码 "), this);
  label->setObjectName(ControlName(34001));
  login->addWidget(label, 0, 0);
  password_ = MakePasswordEdit(32993, this);
  login->addWidget(password_, 0, 1, 1, 2);
  QPushButton* logIn = MakeIdButton(32994, QStringLiteral("登陆"), this);
  QPushButton* logOut = MakeIdButton(32995, QStringLiteral("注销"), this);
  QPushButton* change = MakeIdButton(1039, QStringLiteral("修改密码"), this);
  QPushButton* exit = MakeIdButton(32996, QStringLiteral("退出"), this);
  // Enter after the password logs in.
  logIn->setDefault(true);
  // One of the two buttons is enabled, according to the flag at opening. Neither needs updating
  // later, because each change of the flag also closes the dialog.
  logIn->setEnabled(!adminLoggedIn_);
  logOut->setEnabled(adminLoggedIn_);
  connect(logIn, &QPushButton::clicked, this, [this] { LogIn(); });
  connect(logOut, &QPushButton::clicked, this, [this] { LogOut(); });
  connect(change, &QPushButton::clicked, this, [this] { ToggleChangeSection(); });
  connect(exit, &QPushButton::clicked, this, [this] { done(kExit); });
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {logIn, logOut, change, exit}) buttons->addWidget(button);
  login->addLayout(buttons, 1, 0, 1, 3);
  layout->addLayout(login);

  auto* separator = new QFrame(this);
  separator->setObjectName(ControlName(1047));
  separator->setFrameShape(QFrame::HLine);
  layout->addWidget(separator);

  // The password change shows below the separator only while "修改密码" has it open.
  changeSection_ = new QWidget(this);
  auto* grid = new QGridLayout(changeSection_);
  grid->setContentsMargins(0, 0, 0, 0);
  // A row carries the address of the member for its field, so the loop below creates the control
  // and fills the member in one step.
  struct PASSWORD_ROW {
    int labelId;
    const char* label;
    int editId;
    QLineEdit** edit;
  };
  const PASSWORD_ROW rows[] = {{34002, "旧密码:", 1040, &oldPassword_},
                               {34003, "新密码:", 1048, &newPassword_},
                               {34004, "确认新密码:", 1008, &confirmation_}};
  // The count has to match the number of rows, and the confirm button takes the grid row that
  // follows them.
  for (int i = 0; i < 3; ++i) {
    auto* rowLabel = new QLabel(QString::fromUtf8(rows[i].label), changeSection_);
    rowLabel->setObjectName(ControlName(rows[i].labelId));
    grid->addWidget(rowLabel, i, 0);
    *rows[i].edit = MakePasswordEdit(rows[i].editId, changeSection_);
    grid->addWidget(*rows[i].edit, i, 1);
  }
  QPushButton* confirm = MakeIdButton(1049, QStringLiteral("确认修改"), changeSection_);
  connect(confirm, &QPushButton::clicked, this, [this] { ChangePassword(); });
  grid->addWidget(confirm, 3, 1, Qt::AlignRight);
  // Hidden to agree with the initial false of expanded_; otherwise the first click on the button
  // would not change what is seen.
  changeSection_->setVisible(false);
  layout->addWidget(changeSection_);
}

void CZEMBAdminLoginDlg::Message(const UI_TEXT_PAIR& pair) { prompts_.ShowMessage(this, PickUiText(pair, language_)); }

void CZEMBAdminLoginDlg::LogIn() {
  const std::string password = password_->text().toStdString();
  // Cleared before the check, so a refused password does not stay in the field and the next try
  // starts empty.
  password_->clear();
  // Checked against the password stored now: another copy of the program may have changed it.
  const AdminLogin login = CheckAdminPassword(config_, password);
  if (login == AdminLogin::kAccepted) {
    // Set before the dialog ends, so the caller finds the flag up to date when it continues.
    adminLoggedIn_ = true;
    done(kLoggedIn);
    return;
  }
  // With the settings file unreadable the password is unknown: saying it was wrong would mislead.
  Message(login == AdminLogin::kRefused ? kLoginRefused : kWrongPassword);
}

void CZEMBAdminLoginDlg::LogOut() {
  adminLoggedIn_ = false;
  done(kLoggedOut);
}

void CZEMBAdminLoginDlg::ToggleChangeSection() {
  // The flag is the only record of the state, and visibility is derived from it. Closing the
  // section keeps whatever was typed in its fields.
  expanded_ = !expanded_;
  changeSection_->setVisible(expanded_);
}

void CZEMBAdminLoginDlg::ChangePassword() {
  const std::string oldPassword = oldPassword_->text().toStdString();
  const std::string newPassword = newPassword_->text().toStdString();
  const std::string confirmation = confirmation_->text().toStdString();
  // Code points are counted, not bytes: six Chinese characters take 18 bytes in UTF-8 and still
  // pass, while seven are refused.
  if (platform::CodePointCount(newPassword) > kMaximumPasswordChars) {
    Message(kPasswordTooLong);
    return;
  }
  // This test comes before the one for an empty password, so an empty new password with a filled
  // confirmation is reported as a failed change. The message about an empty password appears only
  // when both fields are empty.
  if (newPassword != confirmation) {
    Message(kModifyFailed);
    return;
  }
  // An empty password would let anyone log in.
  if (newPassword.empty()) {
    Message(kPasswordEmpty);
    return;
  }
  // The old password is checked against the one stored at the change, so a change made meanwhile by another
  // copy of the program is never overwritten by one that knew only the password before it.
  switch (ChangeAdminPassword(config_, oldPassword, newPassword)) {
    // A wrong old password gives the same message as a mismatched confirmation. Both failures
    // return with the fields still filled, so the input can be corrected; only a stored change
    // goes on to clear them.
    case AdminPasswordChange::kOldPasswordWrong: Message(kModifyFailed); return;
    case AdminPasswordChange::kNotStored: Message(kPasswordNotStored); return;
    case AdminPasswordChange::kChanged: break;
  }
  for (QLineEdit* edit : {oldPassword_, newPassword_, confirmation_}) edit->clear();
  Message(kModified);
}
