#pragma once
// The service adapters that need nothing but Qt and the platform: message boxes and the debugger output,
// and pauses of the calling thread.
#include "gui/view_services.h"

// A modal box over the owner, caption "ZEMB", OK only.
void ShowMessageBox(QWidget* owner, const std::string& text);
// Question icon, OK and Cancel; true for OK.
bool ConfirmByMessageBox(QWidget* owner, const std::string& text);

class CMessageBoxNotifier : public INotifier {
 public:
  // A modal box over the owner, caption "ZEMB", OK only.
  void ShowMessage(QWidget* owner, const std::string& text) override;
  // Question icon, OK and Cancel.
  bool Confirm(QWidget* owner, const std::string& text) override;
  void DebugOutput(const std::string& text) override;
};

// Sleeps, but not past the stop: a unit dialog's pacing never keeps shut-down waiting.
class CThreadSleeper : public ISleeper {
 public:
  void SleepMs(std::uint32_t milliseconds) override;
};
