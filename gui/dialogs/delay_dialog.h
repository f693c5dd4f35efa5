#pragma once
// The small dialog in which the operator changes the delay of one plan step.
#include <QDialog>

#include <cstdint>
#include <string>

#include "gui/dialogs/delay_entry.h"

class INotifier;

class CZEMBSetDelayDlg : public QDialog, private CZEMBSetDelay {
 public:
  // initialMs 0 shows the default delay.
  CZEMBSetDelayDlg(QWidget* owner, std::uint32_t initialMs, INotifier& notifier, std::string language);
  // The initial delay, or the delay entered once OK was pressed.
  std::uint32_t Result() const { return result_; }

  void accept() override;  // OK, ends with 1: reads the delay; a delay too long for a step keeps it open
  void reject() override { done(2); }

 private:
  INotifier& notifier_;
  const std::string language_;
  std::uint32_t result_;
};
