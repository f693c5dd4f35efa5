#include "gui/dialogs/dialog_prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "gui/ui_text.h"

void CMessageBoxPrompts::ShowMessage(QWidget* owner, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, kMessageCaption, QString::fromStdString(text), QMessageBox::Ok, owner);
  box.exec();
}

bool CMessageBoxPrompts::Confirm(QWidget* owner, const std::string& text) {
  QMessageBox box(QMessageBox::Question, kMessageCaption, QString::fromStdString(text),
                  QMessageBox::Ok | QMessageBox::Cancel, owner);
  return box.exec() == QMessageBox::Ok;
}

void CMessageBoxPrompts::Beep() { QApplication::beep(); }
