#pragma once
// The wall view's grid: where the unit cells of a wall lie in a view of a given size, and the conversions
// between view pixels and wall coordinates that every gesture and engine message uses. Cells are addressed
// (row, column) from 0 at the top left.
#include <cstdint>
#include <optional>

#include "core/geometry.h"
#include "gui/pixel_rect.h"

struct WALL_RESOURCE;

class CWallGrid {
 public:
  // Lays the wall out in a client area: the grid is centred, cells keep the aspect of one unit unless the
  // area clamps them, and every cell has even pixel sizes. Without a wall nothing changes. A wall without
  // rows, columns or unit size, or an area too small for one pixel per cell, gets an empty grid.
  void Layout(const WALL_RESOURCE* wall, std::int32_t clientWidth, std::int32_t clientHeight);

  const PIXEL_RECT& GridRect() const { return grid_; }
  std::int32_t CellWidth() const { return cellWidth_; }
  std::int32_t CellHeight() const { return cellHeight_; }
  std::uint32_t Rows() const { return rows_; }
  std::uint32_t Columns() const { return columns_; }
  // Whether there are cells to draw and to point at.
  bool HasCells() const { return cellWidth_ > 0 && cellHeight_ > 0 && rows_ > 0 && columns_ > 0; }
  PIXEL_RECT CellRect(std::uint32_t row, std::uint32_t column) const;

  // The cell under a point, not clamped (points outside the grid give indices outside it); none while
  // there are no cells.
  std::optional<GRID_POINT> PointToCell(std::int32_t x, std::int32_t y) const;
  // The cell under a point, clamped into the grid: the cell a click selects.
  std::optional<GRID_POINT> ClickedCell(std::int32_t x, std::int32_t y) const;
  // The wall rectangle of the cell under a point (not clamped).
  std::optional<WND_RECT> PointToCellRect(std::int32_t x, std::int32_t y) const;
  // The wall rectangle of a cell.
  WND_RECT CellWallRect(std::int32_t row, std::int32_t column) const;
  // Proportional conversions against the whole wall; the zero rectangle while there are no cells.
  WND_RECT PixelRectToWallRect(const PIXEL_RECT& pixels) const;
  PIXEL_RECT WallRectToPixelRect(const WND_RECT& wall) const;

 private:
  PIXEL_RECT grid_;
  std::int32_t cellWidth_ = 0;
  std::int32_t cellHeight_ = 0;
  std::uint32_t rows_ = 0, columns_ = 0;
  std::uint32_t unitWidth_ = 0, unitHeight_ = 0;
  std::uint32_t wholeWidth_ = 0, wholeHeight_ = 0;
};
