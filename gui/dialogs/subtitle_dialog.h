#pragma once
// The flying captions dialog: loads a caption text into the units, switches the caption on and off,
// synchronises the units' captions and sets font size and colour, scrolling speed and position. It has no
// unit selector: it addresses the unit it was given, every unit of the wall when it was given none.
#include <array>

#include "gui/dialogs/unit_dialog.h"

class QComboBox;
class QPlainTextEdit;

class CZEMBSubtitleDlg : public CUnitDialog {
 public:
  // The units hold at most this many UTF-16 code units of caption.
  static constexpr int kMaximumCaptionUnits = 64;

  CZEMBSubtitleDlg(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
                   std::string unit, QWidget* parent = nullptr);

 private:
  void LoadCaption();
  // The infrared-address command that goes ahead of a caption parameter, and its pause.
  void SendInfraredAddress();

  QPlainTextEdit* caption_ = nullptr;
  std::array<QComboBox*, 6> combos_{};
};
