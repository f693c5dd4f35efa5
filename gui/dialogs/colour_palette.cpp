/*
 * Paints a grid of colour cells and reports which one was clicked. An id is split into row and
 * column, and the colour, values and rectangle are computed from these, so nothing is stored per
 * cell. Painting and hit testing share CellRect, which keeps the drawn and the clickable areas the
 * same.
 */
#include "gui/dialogs/colour_palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kCellSize = 20;
// A pitch of 25 with cells of 20 leaves gaps of 5 pixels, where a click hits no cell.
constexpr int kCellPitch = 25;
constexpr int kPaletteLeft = 10;
constexpr int kPaletteTop = 5;
// The grey field the cells sit on.
const QColor kPaletteField(128, 128, 128);

// Per row, whether red, green and blue shade away from full (fill) and step down (values).
constexpr bool kChannelFalls[CColourPalette::kRows][3] = {
    {false, false, true},  // yellow
    {false, true, false},  // magenta
    {false, true, true},   // red
    {true, false, false},  // cyan
    {true, false, true},   // green
    {true, true, false},   // blue
    {true, true, true},    // grey
};

// Ids run along the rows: 50034 is 33 past the first, which gives row 1, column 1.
bool SplitCellId(int id, int& row, int& column) {
  if (id < CColourPalette::kFirstCellId || id > CColourPalette::kLastCellId) return false;
  row = (id - CColourPalette::kFirstCellId) / CColourPalette::kColumns;
  column = (id - CColourPalette::kFirstCellId) % CColourPalette::kColumns;
  return true;
}

}  // namespace

CColourPalette::CColourPalette(QWidget* parent) : QWidget(parent) {
  // The last cell adds its size, not a pitch: 20 + 25 * 31 + 20 = 815 pixels wide and 10 + 25 * 6
  // + 20 = 180 high.
  setFixedSize(kPaletteLeft * 2 + kCellPitch * (kColumns - 1) + kCellSize,
               kPaletteTop * 2 + kCellPitch * (kRows - 1) + kCellSize);
  // This promises Qt that every pixel is painted, which paintEvent keeps by filling the whole
  // widget first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

std::optional<QColor> CColourPalette::CellColour(int id) {
  int row = 0, column = 0;
  if (!SplitCellId(id, row, column)) return std::nullopt;
  // Runs from 255 in column 0, where each row is white, down to 193 in column 31.
  const int shade = 255 - 2 * column;
  const bool* falls = kChannelFalls[row];
  return QColor(falls[0] ? shade : 255, falls[1] ? shade : 255, falls[2] ? shade : 255);
}

std::optional<COLOUR_CELL_VALUES> CColourPalette::CellValues(int id) {
  int row = 0, column = 0;
  if (!SplitCellId(id, row, column)) return std::nullopt;
  const bool* falls = kChannelFalls[row];
  // Column 0 gives 128 for all three; column 31 gives 97 for a falling channel and 159 for a
  // rising one.
  auto value = [column](bool fall) { return fall ? 128 - column : 128 + column; };
  return COLOUR_CELL_VALUES{value(falls[0]), value(falls[1]), value(falls[2])};
}

QRect CColourPalette::CellRect(int id) {
  int row = 0, column = 0;
  if (!SplitCellId(id, row, column)) return QRect();
  return QRect(kPaletteLeft + kCellPitch * column, kPaletteTop + kCellPitch * row, kCellSize, kCellSize);
}

void CColourPalette::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kPaletteField);
  // The colour is dereferenced untested because each id in this range has one.
  for (int id = kFirstCellId; id <= kLastCellId; ++id) painter.fillRect(CellRect(id), *CellColour(id));
}

void CColourPalette::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  for (int id = kFirstCellId; id <= kLastCellId; ++id) {
    if (CellRect(id).contains(point)) {
      // The callback may be unset. The search ends at the first hit, as cells do not overlap.
      if (onCellClicked) onCellClicked(id);
      return;
    }
  }
}
