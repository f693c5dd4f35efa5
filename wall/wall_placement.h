#pragma once
// Window placement: on which display devices of a wall a window lands, and the rectangle normalised to the
// wall (clamped, left edge and width even). A unit window must lie inside one unit canvas (units of one
// model and geometry may share it); a processor window must stay on one processor or, for some models, on
// outputs of equal canvas and model.
#include <cstdint>
#include <set>
#include <string>

#include "core/geometry.h"
#include "core/result_pair.h"
#include "wall/wall_layout.h"

struct WallCell {
  std::uint32_t column = 0;
  std::uint32_t row = 0;
};

struct PlacementOptions {
  bool allowQundaUseManyProc = false;  // option "AllowQundaUseManyProc"
};

// Clamps the rectangle to the wall; without a wall record nothing changes.
void ClampWndRect(const WallLayout& layout, WND_RECT& rect);
// Normalises the rectangle, picks the grid by the window kind and places the window; covered receives the
// names of the devices under it (empty after a failure). displayWise, when given, is set for processor
// models whose outputs are laid out display by display. appFlag: a WT_DAP window of a multi-application
// signal.
RESULT_PAIR PlaceWnd(const WallLayout& layout, const PlacementOptions& options, bool appFlag, std::int32_t kind,
                     WND_RECT& rect, std::set<std::string>& covered, bool* displayWise = nullptr);
// The first and last cell the rectangle covers; {0x3010, 0x10001} when it has no size, the wall no cell
// size, or a cell lies off the wall.
RESULT_PAIR GetWndCellRange(const WallLayout& layout, const WND_RECT& rect, WallCell& first, WallCell& last);

// Whether the rectangle, taken relative to the device's origin, lies inside the device's canvas.
template <class Record>
bool DeviceFitsWnd(const WallDisplayDev<Record>& device, const WND_RECT& rect) {
  const std::int64_t dx = std::int64_t{rect.left} - device.originX;
  const std::int64_t dy = std::int64_t{rect.top} - device.originY;
  return dx >= device.canvas.left && dy >= device.canvas.top &&
         dx + rect.width <= std::int64_t{device.canvas.left} + device.canvas.width &&
         dy + rect.height <= std::int64_t{device.canvas.top} + device.canvas.height;
}
