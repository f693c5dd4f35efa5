#pragma once
// The function settings dialog: groups of radio buttons that switch the system functions of display units
// (fan, power-on logo, orientation, graphics card, no-signal screen and the test and service functions),
// and the factory reset. The buttons show only what the operator chose in this run, for the unit addressed:
// they are all cleared whenever the target changes.
#include <array>
#include <vector>

#include "gui/dialogs/unit_dialog.h"

class QButtonGroup;

class CZEMBFunctionCtrlDlg : public CUnitDialog {
 public:
  static constexpr int kOptionCount = 11;

  CZEMBFunctionCtrlDlg(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
                       std::string initialUnit, QWidget* parent = nullptr);

  // The checked button's index in each group, -1 when none is checked.
  std::array<int, kOptionCount> OptionStates() const;

 private:
  void OnUnitComboChanged() override;
  void OnAllUnitsClicked() override;
  void ClearOptions();
  void FactoryReset();

  std::vector<QButtonGroup*> groups_;
};
