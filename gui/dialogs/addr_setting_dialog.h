#pragma once
// The address dialog: gives display units their row and column address (the unit whose machine code the
// operator entered takes it), and asks the units for their machine code and current address.
#include "gui/dialogs/unit_dialog.h"

class CZEMBAddrSettingDlg : public CUnitDialog {
 public:
  static constexpr std::uint32_t kMaximumMachineCode = 65535;
  static constexpr std::uint32_t kMaximumRowOrColumn = 15;

  // unit: the unit addressed; empty addresses every unit of the wall, where the machine code picks the unit.
  CZEMBAddrSettingDlg(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
                      std::string unit, QWidget* parent = nullptr);

 private:
  void SetAddress();

  QLineEdit* machineCode_ = nullptr;
  QLineEdit* row_ = nullptr;
  QLineEdit* column_ = nullptr;
};
