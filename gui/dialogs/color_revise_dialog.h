#pragma once
// The colour revise dialog: a click on a cell of the palette sends the cell's three colour-temperature
// values (red, green, blue) to the units addressed and shows the cell's colour as hexadecimal red, green
// and blue; the manual fine-tuning buttons step the colour-temperature offsets and gains.
#include "gui/dialogs/unit_dialog.h"

class QLineEdit;
class CColourPalette;

class CZEMBColorReviseDlg : public CUnitDialog {
 public:
  CZEMBColorReviseDlg(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
                      std::string initialUnit, QWidget* parent = nullptr);

  CColourPalette* Palette() const { return palette_; }
  void OnCellClicked(int id);

 private:
  CColourPalette* palette_ = nullptr;
  QLineEdit* rgbText_ = nullptr;
};
