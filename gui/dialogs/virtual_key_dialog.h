#pragma once
// The remote control dialog: the keys of the units' infrared remote control and the infrared-address
// synchronisation, always for every unit of the wall.
#include "gui/dialogs/unit_dialog.h"

class CZEMBVirtualKeyDlg : public CUnitDialog {
 public:
  // unit: the caller's selected unit, kept but not used.
  CZEMBVirtualKeyDlg(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
                     std::string unit, QWidget* parent = nullptr);
};
