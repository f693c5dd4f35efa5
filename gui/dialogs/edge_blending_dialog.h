#pragma once
// The edge blending dialog: sets the width of the horizontal and the vertical frame (the units' border, in
// millimetres) that the units compensate for.
#include <array>

#include "gui/dialogs/unit_dialog.h"

class CZEMBEdgeBlendingDlg : public CUnitDialog {
 public:
  CZEMBEdgeBlendingDlg(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
                       std::string initialUnit, QWidget* parent = nullptr);

 private:
  void Apply(std::size_t frame);
  void OnAllUnitsClicked() override;

  std::array<QLineEdit*, 2> edits_{};
};
