/*
 * Decides which display devices lie under a window and whether it may stand there. PlaceWnd makes
 * the left edge and width even, picks the device grid by window kind and hands over to the unit or
 * the processor placement. Both turn the rectangle into a range of cells, take the device under
 * the first cell as the reference and let WalkCells compare the other cells with it while it
 * collects the device names. PlaceWnd does not clamp; ClampWndRect is a separate step for the
 * caller. Nothing is stored here: all input comes from the layout passed in.
 */
#include "wall/wall_placement.h"

#include <algorithm>

#include "core/type_codes.h"
#include "platform/text.h"
#include "wall/wall_codes.h"

namespace {

using wallcode::Result;

// One slot per wall cell, addressed through layout.CellIndex; a null slot is a cell without a
// device.
template <class Device>
using Grid = std::vector<std::shared_ptr<const Device>>;

bool Contains(const std::string& model, const char* text) { return platform::FindNoCase(model, text) != std::string::npos; }

// Visits the covered cells row by row, column by column; stops at the first failing cell and then empties
// the covered set. accept answers 0 or the failing code for one cell's device (null: no device).
template <class Device, class Accept>
RESULT_PAIR WalkCells(const WallLayout& layout, const Grid<Device>& grid, WallCell first, WallCell last,
                      std::set<std::string>& covered, Accept accept) {
  // Both ends are inclusive and unsigned, so the range must come from a successful
  // GetWndCellRange, which keeps it inside the wall.
  for (std::uint32_t row = first.row; row <= last.row; ++row) {
    for (std::uint32_t column = first.column; column <= last.column; ++column) {
      // A position without a cell is skipped: it neither fails the window nor adds a name.
      if (!layout.HasCell(column, row)) continue;
      const auto& device = grid[layout.CellIndex(column, row)];
      const std::uint32_t code = device ? accept(*device) : wallcode::kNoUsableDevice;
      if (code != 0) {
        covered.clear();
        return Result(code);
      }
      // A device without a name passes the check but leaves no trace in covered.
      if (!device->name.empty()) covered.insert(device->name);
    }
  }
  return wallcode::kOk;
}

template <class Device>
RESULT_PAIR CheckCellsEqualCanvas(const WallLayout& layout, const Grid<Device>& grid, WallCell first, WallCell last,
                                  const WND_RECT& rect, const Device& firstDevice, const std::string& model,
                                  std::set<std::string>& covered) {
  // Equal canvases are not enough, since each device must hold the whole window measured from its
  // own origin. With canvases starting at 0, a device whose origin is 1920 sees a window at left 0
  // as starting at -1920 and refuses it. The first cell is walked too, so a first device without a
  // resource also fails here.
  return WalkCells(layout, grid, first, last, covered, [&](const Device& device) -> std::uint32_t {
    const bool alike = DeviceFitsWnd(device, rect) && device.canvas == firstDevice.canvas && device.resource &&
                       platform::EqualsNoCase(device.resource->model, model);
    return alike ? 0 : wallcode::kDevicesDiffer;
  });
}

template <class Device>
RESULT_PAIR CheckCellsSameProcessor(const WallLayout& layout, const Grid<Device>& grid, WallCell first, WallCell last,
                                    const Device& firstDevice, std::set<std::string>& covered) {
  // Compares the resource itself, not its model, so two processors of one model count as
  // different. The window is not fitted into the later cells' canvases; only the first device was
  // tested, by the caller.
  return WalkCells(layout, grid, first, last, covered, [&](const Device& device) -> std::uint32_t {
    return device.resource == firstDevice.resource ? 0 : wallcode::kDevicesDiffer;
  });
}

RESULT_PAIR PlaceUnitWnd(const WallLayout& layout, const WND_RECT& rect, std::set<std::string>& covered) {
  WallCell first, last;
  if (const RESULT_PAIR range = GetWndCellRange(layout, rect, first, last); range.Failed()) return range;
  const UnitDevPtr& device = layout.unitGrid[layout.CellIndex(first.column, first.row)];
  if (!device) return Result(wallcode::kNoUsableDevice);
  if (!DeviceFitsWnd(*device, rect)) return Result(wallcode::kOutsideUnitCanvas);
  const std::string model = device->resource ? device->resource->model : std::string();
  return CheckCellsEqualCanvas(layout, layout.unitGrid, first, last, rect, *device, model, covered);
}

enum class CellRule { kEqualCanvas, kSameProcessor, kFail };

// The cell rule of the processor model under the window's first cell, and whether the model lays its
// outputs out display by display.
CellRule ProcessorCellRule(const std::string& model, std::int32_t kind, bool appFlag, const PlacementOptions& options,
                           bool& displayWise) {
  // The tests are ordered and mostly look for a part of the name. Plain "Morvane" must be compared
  // whole, because as a part it would catch every model named below.
  displayWise = false;
  if (Contains(model, "Morvane AP") || platform::EqualsNoCase(model, "Morvane") || Contains(model, "Morvane Zav7")) {
    return kind == wndtype::kDvp && options.allowQundaUseManyProc ? CellRule::kEqualCanvas : CellRule::kSameProcessor;
  }
  if (Contains(model, "Morvane Tovin")) {
    return kind == wndtype::kDvp || appFlag ? CellRule::kEqualCanvas : CellRule::kSameProcessor;
  }
  if (Contains(model, "Morvane Yuvo") || Contains(model, "Morvane Rasmo") || Contains(model, "Morvane Parlune")) {
    return CellRule::kSameProcessor;
  }
  // Set ahead of the group so that each return in it reports display by display; the unknown model
  // at the end takes it back.
  displayWise = true;
  if (Contains(model, "Morvane TW5000") || Contains(model, "Morvane Wux5000")) return CellRule::kSameProcessor;
  // "Morvane Zav500" must stay on one processor, while another name with this part, such as
  // "Morvane Zav550", may span equal canvases.
  if (Contains(model, "Morvane Zav5")) {
    return platform::EqualsNoCase(model, "Morvane Zav500") ? CellRule::kSameProcessor : CellRule::kEqualCanvas;
  }
  if (Contains(model, "Morvane Wux")) return CellRule::kSameProcessor;
  displayWise = false;
  return CellRule::kFail;
}

RESULT_PAIR PlaceProcessorWnd(const WallLayout& layout, const Grid<ProcessorDisplayDev>& grid,
                              const PlacementOptions& options, bool appFlag, std::int32_t kind, const WND_RECT& rect,
                              std::set<std::string>& covered, bool* displayWise) {
  WallCell first, last;
  if (const RESULT_PAIR range = GetWndCellRange(layout, rect, first, last); range.Failed()) return range;
  const ProcessorDevPtr& device = grid[layout.CellIndex(first.column, first.row)];
  if (!device || !device->resource || device->name.empty() || !DeviceFitsWnd(*device, rect)) {
    return Result(wallcode::kNoUsableDevice);
  }
  const std::string& model = device->resource->model;
  bool byDisplay = false;
  // This result stands when the model is unknown, as kFail runs no walk.
  RESULT_PAIR result = Result(wallcode::kNoUsableDevice);
  switch (ProcessorCellRule(model, kind, appFlag, options, byDisplay)) {
    case CellRule::kEqualCanvas:
      result = CheckCellsEqualCanvas(layout, grid, first, last, rect, *device, model, covered);
      break;
    case CellRule::kSameProcessor:
      result = CheckCellsSameProcessor(layout, grid, first, last, *device, covered);
      break;
    case CellRule::kFail:
      break;
  }
  // Written even when the walk failed, but not after the early returns above, so the caller should
  // give its variable a starting value.
  if (displayWise) *displayWise = byDisplay;
  return result;
}

bool HoldsDevice(const Grid<ProcessorDisplayDev>& grid) {
  for (const auto& device : grid) {
    if (device) return true;
  }
  return false;
}

}  // namespace

void ClampWndRect(const WallLayout& layout, WND_RECT& rect) {
  if (!layout.wall) return;
  const std::int64_t wallWidth = std::int64_t{layout.wall->unitwidth} * layout.wall->column;
  const std::int64_t wallHeight = std::int64_t{layout.wall->unitheight} * layout.wall->row;
  // On a wall 3840 wide, start -50 with size 400 becomes 0 and 400: the window is shifted, not
  // cut. Start 3000 with size 1000 keeps its start and shrinks to 840; start 5000 with size 200
  // becomes 3839 and 1.
  const auto clamp = [](std::int32_t& start, std::int32_t& size, std::int64_t limit) {
    if (start < 0) start = 0;
    if (start > limit) start = static_cast<std::int32_t>(limit - 1);
    // The size is taken unsigned: a negative one reaches past the wall.
    if (std::uint64_t{static_cast<std::uint32_t>(start)} + static_cast<std::uint32_t>(size) >
        static_cast<std::uint64_t>(limit)) {
      size = static_cast<std::int32_t>(limit - start);
    }
  };
  clamp(rect.left, rect.width, wallWidth);
  clamp(rect.top, rect.height, wallHeight);
}

RESULT_PAIR GetWndCellRange(const WallLayout& layout, const WND_RECT& rect, WallCell& first, WallCell& last) {
  const RESULT_PAIR refused = Result(wallcode::kPlacementRefused);
  if (!layout.wall) return refused;
  const auto cellWidth = static_cast<std::uint32_t>(layout.wall->unitwidth);
  const auto cellHeight = static_cast<std::uint32_t>(layout.wall->unitheight);
  if (cellWidth == 0 || cellHeight == 0 || rect.width == 0 || rect.height == 0) return refused;
  // A negative edge counts as 0 here, so a window hanging over the left or top border begins in
  // the first cell.
  first.column = static_cast<std::uint32_t>(std::max(rect.left, 0)) / cellWidth;
  first.row = static_cast<std::uint32_t>(std::max(rect.top, 0)) / cellHeight;
  // The unsigned sum wraps back to the true edge: left -100 and width 300 end at pixel 199. A
  // window wholly left of the wall, say -100 and 50, wraps to a huge column and is refused below.
  // The 1 is taken off because the right edge is exclusive: with cells 1920 wide, left 0 and width
  // 1920 stay in column 0.
  last.column = (static_cast<std::uint32_t>(rect.left) + static_cast<std::uint32_t>(rect.width) - 1u) / cellWidth;
  last.row = (static_cast<std::uint32_t>(rect.top) + static_cast<std::uint32_t>(rect.height) - 1u) / cellHeight;
  const auto columns = static_cast<std::uint32_t>(layout.Columns());
  const auto rows = static_cast<std::uint32_t>(layout.Rows());
  if (first.column < columns && first.row < rows && last.column < columns && last.row < rows) return wallcode::kOk;
  return refused;
}

RESULT_PAIR PlaceWnd(const WallLayout& layout, const PlacementOptions& options, bool appFlag, std::int32_t kind,
                     WND_RECT& rect, std::set<std::string>& covered, bool* displayWise) {
  const std::int64_t cellWidth = layout.wall ? layout.wall->unitwidth : 0;
  if (rect.left % 2 != 0) {
    // Compared with the cell width, so an odd left edge moves right only inside the first cell.
    const std::int64_t right = std::int64_t{rect.left} + 1;
    // With cells 1920 wide, 101 becomes 102 but 1921 becomes 1920. -1 becomes 0, whereas -3
    // becomes -4, since -2 taken unsigned is huge.
    const bool moveRight = static_cast<std::uint32_t>(right) < static_cast<std::uint32_t>(cellWidth);
    rect.left = static_cast<std::int32_t>(moveRight ? right : std::int64_t{rect.left} - 1);
  }
  // A width of 1 grows to 2, because rounding down would leave no size. The caller's rectangle
  // keeps these changes even if placement fails.
  if (rect.width % 2 != 0) rect.width = rect.width > 1 ? rect.width - 1 : 2;
  covered.clear();
  switch (kind) {
    case wndtype::kLsp:
      return PlaceUnitWnd(layout, rect, covered);
    case wndtype::kDsp:
    case wndtype::kDap:
    case wndtype::kDvp:
      return PlaceProcessorWnd(layout, *layout.ProcessorGrid(kind), options, appFlag, kind, rect, covered, displayWise);
    case wndtype::kDnp: {
      const RESULT_PAIR onDnp =
          PlaceProcessorWnd(layout, layout.dnpGrid, options, appFlag, kind, rect, covered, displayWise);
      // The DSP grid is a second choice. If it holds no device at all, the caller gets the first
      // failure; otherwise the second attempt's result replaces it, good or bad.
      if (onDnp.Succeeded() || !HoldsDevice(layout.dspGrid)) return onDnp;
      return PlaceProcessorWnd(layout, layout.dspGrid, options, appFlag, kind, rect, covered, displayWise);
    }
    default:
      return Result(wallcode::kKindNotSupported);
  }
}
