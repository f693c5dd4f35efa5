#pragma once
// The palette of the colour revise dialog: seven rows of 32 colour cells on a grey field, each row shading
// from white towards one hue (yellow, magenta, red, cyan, green, blue) or towards grey. A click on a cell
// reports its id (50001 + 32 row + column).
#include <QWidget>

#include <functional>
#include <optional>

struct COLOUR_CELL_VALUES {
  int red, green, blue;
  friend bool operator==(const COLOUR_CELL_VALUES&, const COLOUR_CELL_VALUES&) = default;
};

class CColourPalette : public QWidget {
 public:
  static constexpr int kRows = 7;
  static constexpr int kColumns = 32;
  static constexpr int kFirstCellId = 50001;
  static constexpr int kLastCellId = kFirstCellId + kRows * kColumns - 1;

  explicit CColourPalette(QWidget* parent);

  // The cell's fill colour and the colour-temperature values its click sends; nullopt for other ids.
  static std::optional<QColor> CellColour(int id);
  static std::optional<COLOUR_CELL_VALUES> CellValues(int id);
  // The cell's rectangle in the palette, in pixels.
  static QRect CellRect(int id);

  std::function<void(int)> onCellClicked;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
