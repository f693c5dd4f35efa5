#pragma once
// What the settings and unit dialogs ask of the operator besides their own controls: message boxes
// (caption "ZEMB", OK only), confirmations (OK and Cancel, question icon) and the beep that marks an edit
// whose text cannot be read. Tests plug in a fake.
#include <string>

class QWidget;

class IDialogPrompts {
 public:
  virtual ~IDialogPrompts() = default;
  virtual void ShowMessage(QWidget* owner, const std::string& text) = 0;
  // True when the operator chose OK.
  virtual bool Confirm(QWidget* owner, const std::string& text) = 0;
  virtual void Beep() = 0;
};

class CMessageBoxPrompts : public IDialogPrompts {
 public:
  void ShowMessage(QWidget* owner, const std::string& text) override;
  bool Confirm(QWidget* owner, const std::string& text) override;
  void Beep() override;
};
