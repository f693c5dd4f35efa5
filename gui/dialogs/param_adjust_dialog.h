#pragma once
// The parameter adjust dialog: four pages of "+" and "-" buttons that step the picture parameters of the
// video, VGA and digital inputs and the colour temperature of display units, and the system reset,
// backlight and parameter-save buttons. The units keep the values; the dialog shows none.
#include "gui/dialogs/unit_dialog.h"

class QTabWidget;

class CZEMBParamAdjustDlg : public CUnitDialog {
 public:
  CZEMBParamAdjustDlg(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
                      std::string initialUnit, QWidget* parent = nullptr);

  QTabWidget* Pages() const { return pages_; }

 private:
  void ResetSystem();

  QTabWidget* pages_ = nullptr;
};

// The colour-temperature offset and gain rows, shared with the colour revise dialog's manual fine-tuning
// (which numbers its buttons differently).
extern const UNIT_STEP_ROW kColourTemperatureRows[6];
