#pragma once
// The irregular splicing dialog: switches the units' irregular splicing on and off and sets the visible
// part of their picture (horizontal and vertical start and size in pixels), each value sent as its high
// byte and then its low byte.
#include <array>

#include "gui/dialogs/unit_dialog.h"

class QCheckBox;

class CZEMBSpecialJointDlg : public CUnitDialog {
 public:
  // Two bytes carry a value: a larger one is refused rather than cut.
  static constexpr std::int32_t kMaximumValue = 65535;

  CZEMBSpecialJointDlg(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
                       std::string initialUnit, QWidget* parent = nullptr);

 private:
  void Apply(std::size_t value);
  void OnSwitchClicked();
  void OnAllUnitsClicked() override;

  QCheckBox* switch_ = nullptr;
  std::array<QLineEdit*, 4> edits_{};
};

// The high and low byte of a value the dialog sends, in that order: bits 8-15 and 0-7.
std::array<std::int32_t, 2> SplitSplicingValue(std::int32_t value);
