#pragma once
// Positions and rectangles shared by walls, windows and scenes.
#include <cstdint>

// A unit position on a wall grid: x is the column, y the row.
struct GRID_POINT {
  std::int32_t x = 0;
  std::int32_t y = 0;

  friend bool operator==(const GRID_POINT&, const GRID_POINT&) = default;
};

// A rectangle in wall coordinates. Width and height are never negative in practice; the XML forms print
// them unsigned, so a stored -1 reads back as all bits set.
struct WND_RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  friend bool operator==(const WND_RECT&, const WND_RECT&) = default;
};
