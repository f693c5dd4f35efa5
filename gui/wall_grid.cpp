/*
 * Fits a wall of equal unit cells into a client area and converts between view pixels, cell
 * indices and wall coordinates. Layout has to run first: it copies the wall's measures and works
 * out the cell size and the grid rectangle, which the other methods only read. Points reach a cell
 * by division with the cell size, and a cell reaches wall coordinates by multiplication with the
 * unit size. Free rectangles skip the cells and are scaled by the ratio of the whole wall to the
 * grid.
 */
#include "gui/wall_grid.h"

#include <cmath>
#include <limits>

#include "core/wall_records.h"

namespace {

// Truncation toward zero into the 32-bit range.
std::int32_t TruncToInt32(double value) {
  // NaN is the one value unequal to itself. It and values out of range are caught before the cast,
  // which would be undefined for them.
  if (!(value == value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

// Keeps the low 32 bits, where TruncToInt32 stops at the limits instead.
std::int32_t Wrap32(std::int64_t value) { return static_cast<std::int32_t>(value); }

}  // namespace

void CWallGrid::Layout(const WALL_RESOURCE* wall, std::int32_t clientWidth, std::int32_t clientHeight) {
  if (!wall) return;
  rows_ = static_cast<std::uint32_t>(wall->row);
  columns_ = static_cast<std::uint32_t>(wall->column);
  unitWidth_ = static_cast<std::uint32_t>(wall->unitwidth);
  unitHeight_ = static_cast<std::uint32_t>(wall->unitheight);
  wholeWidth_ = static_cast<std::uint32_t>(wall->wallwidth);
  wholeHeight_ = static_cast<std::uint32_t>(wall->wallheight);
  // Cleared before the checks below, so that an early return leaves HasCells false rather than the
  // cells of the previous layout.
  grid_ = {};
  cellWidth_ = cellHeight_ = 0;
  if (rows_ == 0 || columns_ == 0 || unitWidth_ == 0 || unitHeight_ == 0) return;

  // Negative sizes become 0 and odd ones drop a pixel. With even cells too, the space left over is
  // even and halves exactly into the margins.
  const std::int64_t width = std::max<std::int32_t>(clientWidth, 0) & ~1;
  const std::int64_t height = std::max<std::int32_t>(clientHeight, 0) & ~1;
  // Compared with the aspect of one unit, not of the whole wall.
  const auto limit = static_cast<std::int64_t>(static_cast<double>(unitHeight_) / unitWidth_ * static_cast<double>(width));
  std::int64_t cellWidth = 0, cellHeight = 0;
  // Example: units of 1920x1080, 2 rows, 4 columns, client 801x600. Width is 800 and limit 450, so
  // the else branch runs: cells are 200 wide and 112 high (112.5 cut), and the grid is {0, 188,
  // 800, 412}.
  if (height < limit) {
    cellHeight = height / rows_;
    cellWidth = static_cast<std::int64_t>(static_cast<double>(unitWidth_) * static_cast<double>(cellHeight) / unitHeight_);
    // The unit's aspect ignores the number of columns, so the row can be too wide. One row of 4
    // such units in 800x400 gives 711 per cell, which is cut to 200; the aspect is then lost.
    if (cellWidth * columns_ > width) cellWidth = width / columns_;
  } else {
    cellWidth = width / columns_;
    cellHeight = static_cast<std::int64_t>(static_cast<double>(unitHeight_) * static_cast<double>(cellWidth) / unitWidth_);
    if (cellHeight * rows_ > height) cellHeight = height / rows_;
  }
  // Rounding down keeps the grid inside the area. A cell of 1 pixel becomes 0 here and leaves the
  // grid empty.
  cellWidth &= ~std::int64_t{1};
  cellHeight &= ~std::int64_t{1};
  if (cellWidth <= 0 || cellHeight <= 0) return;
  cellWidth_ = static_cast<std::int32_t>(cellWidth);
  cellHeight_ = static_cast<std::int32_t>(cellHeight);
  const std::int64_t left = (width - cellWidth * columns_) / 2;
  const std::int64_t top = (height - cellHeight * rows_) / 2;
  grid_ = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
           static_cast<std::int32_t>(left + cellWidth * columns_), static_cast<std::int32_t>(top + cellHeight * rows_)};
}

// Indices are not checked. Right and bottom equal the next cell's left and top, so neighbours meet
// without a gap.
PIXEL_RECT CWallGrid::CellRect(std::uint32_t row, std::uint32_t column) const {
  const std::int32_t left = grid_.left + static_cast<std::int32_t>(column) * cellWidth_;
  const std::int32_t top = grid_.top + static_cast<std::int32_t>(row) * cellHeight_;
  return {left, top, left + cellWidth_, top + cellHeight_};
}

std::optional<GRID_POINT> CWallGrid::PointToCell(std::int32_t x, std::int32_t y) const {
  // Also keeps the divisions below from dividing by zero.
  if (!HasCells()) return std::nullopt;
  return GRID_POINT{(x - grid_.left) / cellWidth_, (y - grid_.top) / cellHeight_};
}

std::optional<GRID_POINT> CWallGrid::ClickedCell(std::int32_t x, std::int32_t y) const {
  std::optional<GRID_POINT> cell = PointToCell(x, y);
  if (!cell) return cell;
  const auto clamp = [](std::int32_t index, std::uint32_t count) {
    if (index < 0) return 0;
    // HasCells held in PointToCell, so count is at least 1 and count - 1 cannot wrap. With 4
    // columns, index 5 becomes 3.
    return static_cast<std::uint32_t>(index) >= count ? static_cast<std::int32_t>(count - 1) : index;
  };
  cell->x = clamp(cell->x, columns_);
  cell->y = clamp(cell->y, rows_);
  return cell;
}

std::optional<WND_RECT> CWallGrid::PointToCellRect(std::int32_t x, std::int32_t y) const {
  const std::optional<GRID_POINT> cell = PointToCell(x, y);
  if (!cell) return std::nullopt;
  // The point holds the column in x and the row in y, while CellWallRect takes the row first.
  return CellWallRect(cell->y, cell->x);
}

WND_RECT CWallGrid::CellWallRect(std::int32_t row, std::int32_t column) const {
  return {Wrap32(std::int64_t{column} * unitWidth_), Wrap32(std::int64_t{row} * unitHeight_),
          static_cast<std::int32_t>(unitWidth_), static_cast<std::int32_t>(unitHeight_)};
}

WND_RECT CWallGrid::PixelRectToWallRect(const PIXEL_RECT& pixels) const {
  const double gridWidth = grid_.Width(), gridHeight = grid_.Height();
  if (!HasCells() || gridWidth <= 0 || gridHeight <= 0) return {};
  // Positions count from the grid's corner, sizes do not. For a 7680x2160 wall in the grid {0,
  // 188, 800, 412}, the pixels {200, 188, 400, 300} give left 1920, top 0, width 1920, height
  // 1080.
  return {TruncToInt32(wholeWidth_ * static_cast<double>(pixels.left - grid_.left) / gridWidth),
          TruncToInt32(wholeHeight_ * static_cast<double>(pixels.top - grid_.top) / gridHeight),
          TruncToInt32(wholeWidth_ * static_cast<double>(pixels.right - pixels.left) / gridWidth),
          TruncToInt32(wholeHeight_ * static_cast<double>(pixels.bottom - pixels.top) / gridHeight)};
}

PIXEL_RECT CWallGrid::WallRectToPixelRect(const WND_RECT& wall) const {
  if (!HasCells() || wholeWidth_ == 0 || wholeHeight_ == 0) return {};
  const double gridWidth = grid_.Width(), gridHeight = grid_.Height();
  const auto x = [&](double v) { return TruncToInt32(std::trunc(v / wholeWidth_ * gridWidth) + grid_.left); };
  const auto y = [&](double v) { return TruncToInt32(std::trunc(v / wholeHeight_ * gridHeight) + grid_.top); };
  // Both edges are converted, not the size, so windows that touch on the wall share the same pixel
  // edge. The sums are made in double, where left + width cannot overflow.
  return {x(wall.left), y(wall.top), x(static_cast<double>(wall.left) + wall.width),
          y(static_cast<double>(wall.top) + wall.height)};
}
