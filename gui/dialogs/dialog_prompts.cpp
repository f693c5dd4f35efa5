/*
 * Passes the operator prompts on to the standard message boxes and Qt's beep, keeping no state of
 * its own.
 */
#include "gui/dialogs/dialog_prompts.h"

#include <QApplication>

#include "gui/standard_services.h"

void CMessageBoxPrompts::ShowMessage(QWidget* owner, const std::string& text) { ShowMessageBox(owner, text); }

bool CMessageBoxPrompts::Confirm(QWidget* owner, const std::string& text) { return ConfirmByMessageBox(owner, text); }

void CMessageBoxPrompts::Beep() { QApplication::beep(); }
