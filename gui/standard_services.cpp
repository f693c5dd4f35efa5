/*
 * Carries out the notifier, sleeper and dialog services with Qt and the platform layer. The
 * notifier's box methods forward to the two free functions, whose boxes block the caller until the
 * operator answers.
 */
#include "gui/standard_services.h"

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <chrono>

#include "gui/ui_text.h"
#include "platform/debug_output.h"
#include "platform/device_action.h"

void ShowMessageBox(QWidget* owner, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, kMessageCaption, QString::fromStdString(text), QMessageBox::Ok, owner);
  box.exec();
}

bool ConfirmByMessageBox(QWidget* owner, const std::string& text) {
  QMessageBox box(QMessageBox::Question, kMessageCaption, QString::fromStdString(text),
                  QMessageBox::Ok | QMessageBox::Cancel, owner);
  // Qt takes Escape or the window's close button as Cancel here, so only OK gives true.
  return box.exec() == QMessageBox::Ok;
}

void CMessageBoxNotifier::ShowMessage(QWidget* owner, const std::string& text) { ShowMessageBox(owner, text); }

bool CMessageBoxNotifier::Confirm(QWidget* owner, const std::string& text) { return ConfirmByMessageBox(owner, text); }

void CMessageBoxNotifier::DebugOutput(const std::string& text) { platform::DebugOutput(text); }

void CThreadSleeper::SleepMs(std::uint32_t milliseconds) {
  platform::DevicePause(std::chrono::milliseconds(milliseconds));
}

int RunModalDialog(const VIEW_SERVICES& services, QDialog& dialog) {
  // Calling an empty std::function throws, hence the test first.
  return services.runDialog ? services.runDialog(dialog) : dialog.exec();
}
