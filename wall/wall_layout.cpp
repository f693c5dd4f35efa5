/*
 * Turns a wall record into a layout that tells which unit or processor stands at each cell. The
 * builder fetches each listed device through the lookup, works out where its canvas lies on the
 * wall, and enters it by name and in the cell grids. For processors a rule table, chosen by model,
 * decides whether the device fills a block of cells or each output takes its own cell, and which
 * grids it enters. Devices without a fitting record are left out. The geometry check is separate
 * and should pass before building, since the grids are sized from rows times columns.
 */
#include "wall/wall_layout.h"

#include <algorithm>
#include <limits>

#include "core/type_codes.h"
#include "platform/text.h"

namespace {

constexpr std::int32_t kMaxCells = 255;

// Clamps instead of wrapping: 70000 * 40000 = 2800000000 becomes 2147483647.
std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

WND_RECT Canvas(std::int64_t cellWidth, std::int64_t columns, std::int64_t cellHeight, std::int64_t rows) {
  return {0, 0, Saturate(cellWidth * columns), Saturate(cellHeight * rows)};
}

// Grid points ordered by row, then column, both unsigned (so -1 sorts last).
bool PointBefore(const GRID_POINT& a, const GRID_POINT& b) {
  // The cast turns -1 into 4294967295, so an unset row comes after every real one.
  const auto ay = static_cast<std::uint32_t>(a.y), by = static_cast<std::uint32_t>(b.y);
  if (ay != by) return ay < by;
  return static_cast<std::uint32_t>(a.x) < static_cast<std::uint32_t>(b.x);
}

// The cell is left out on purpose: the same output may have one cell on the wall and another on
// its processor.
bool SameOutput(const PRO_DISPLAY_ITEM& a, const PRO_DISPLAY_ITEM& b) {
  return a.slot == b.slot && a.channel == b.channel && a.ip == b.ip;
}

// One bit per grid, so a rule can name several: kDvp | kDap is 12 and fills those two.
enum GridBit : unsigned { kDsp = 1, kDnp = 2, kDvp = 4, kDap = 8 };
// kWhole puts the processor over its block of cells. The others place one display per output:
// kPerCell names it by cell, the rest by channel, and kZav7 adds the processor itself to the
// remaining grids.
enum class ProcessorLayout { kWhole, kPerChannel, kPerCell, kZav7 };

struct ProcessorRule {
  bool equals;  // a whole-text comparison, else a substring test (both without case)
  const char* text;
  ProcessorLayout layout;
  unsigned grids;
};

// The first rule whose test holds decides.
constexpr ProcessorRule kProcessorRules[] = {
    {false, "Morvane Tovin", ProcessorLayout::kWhole, kDvp | kDap},
    {false, "Morvane AP", ProcessorLayout::kWhole, kDsp | kDnp | kDvp | kDap},
    {true, "Morvane", ProcessorLayout::kWhole, kDsp | kDnp | kDvp | kDap},
    {false, "Morvane Zav7", ProcessorLayout::kZav7, kDsp},
    {false, "Morvane Yuvo", ProcessorLayout::kWhole, kDsp | kDnp | kDvp},
    {false, "Morvane Rasmo", ProcessorLayout::kWhole, kDsp | kDnp | kDvp},
    {false, "Morvane Zav5", ProcessorLayout::kPerChannel, kDsp},
    {false, "Morvane TW5000", ProcessorLayout::kPerChannel, kDsp},
    {false, "Morvane Wux5000", ProcessorLayout::kPerChannel, kDsp},
    {false, "Morvane Parlune", ProcessorLayout::kPerCell, kDsp | kDnp},
    {false, "Morvane Wux", ProcessorLayout::kPerChannel, kDsp},
};

// Null means the model is unknown. The bare "Morvane" rule needs the whole text, so longer model
// names pass on to the rules after it.
const ProcessorRule* FindProcessorRule(const std::string& model) {
  for (const ProcessorRule& rule : kProcessorRules) {
    const bool holds = rule.equals ? platform::EqualsNoCase(model, rule.text)
                                   : platform::FindNoCase(model, rule.text) != std::string::npos;
    if (holds) return &rule;
  }
  return nullptr;
}

class LayoutBuilder {
 public:
  // wall_ refers to the record itself, not to the pointer, so it stays valid when the pointer
  // moves into the layout, which keeps the record alive. Rows and columns must not be negative, or
  // the cast gives a huge cell count.
  LayoutBuilder(std::shared_ptr<const WALL_RESOURCE> wall, const RecordLookup& lookup)
      : layout_(std::make_shared<WallLayout>()), wall_(*wall), lookup_(lookup) {
    layout_->wall = std::move(wall);
    const auto cells = static_cast<std::size_t>(wall_.row) * static_cast<std::size_t>(wall_.column);
    for (auto* grid : {&layout_->dspGrid, &layout_->dnpGrid, &layout_->dvpGrid, &layout_->dapGrid}) grid->resize(cells);
    layout_->unitGrid.resize(cells);
  }

  std::shared_ptr<const WallLayout> Build() {
    layout_->units.reserve(wall_.lsp.size());
    for (const WALL_LSP_ITEM& item : wall_.lsp) AddUnit(item);
    for (const WALL_PRO_ITEM& item : wall_.pro) AddProcessor(item);
    // Gives the layout away, so a builder can be used only once.
    return std::move(layout_);
  }

 private:
  template <class Record>
  std::shared_ptr<const Record> Fetch(std::int32_t type, const std::string& oid) {
    // A record of another type gives null, just like one that was not found.
    return std::dynamic_pointer_cast<const Record>(lookup_(type, oid));
  }

  void AddUnit(const WALL_LSP_ITEM& item) {
    const auto unit = Fetch<BASE_CUBE_RESOURCE>(restype::kUnit, item.oid);
    if (!unit) return;
    layout_->units.push_back(unit);
    auto device = std::make_shared<UnitDisplayDev>();
    // Shifts the unit's canvas so that its own cell falls on its wall cell: wall column 3, unit
    // column 1 and width 1920 give 3840. The 64-bit step keeps the subtraction from overflowing.
    device->originX = Saturate((std::int64_t{item.index.x} - unit->index.x) * wall_.unitwidth);
    device->originY = Saturate((std::int64_t{item.index.y} - unit->index.y) * wall_.unitheight);
    device->canvas = Canvas(unit->unitwidth, unit->column, unit->unitheight, unit->row);
    device->resource = unit;
    device->name = item.oid;
    device->cell = item.index;
    layout_->unitDevices[item.oid] = device;
    // A unit off the wall is still found by name, but stands in no cell.
    if (layout_->HasCell(item.index.x, item.index.y)) layout_->unitGrid[layout_->CellIndex(item.index.x, item.index.y)] = device;
  }

  void AddProcessor(const WALL_PRO_ITEM& item) {
    const auto processor = Fetch<PROCESSOR_RESOURCE>(restype::kProcessor, item.oid);
    if (!processor) return;
    const ProcessorRule* rule = FindProcessorRule(processor->model);
    if (!rule) return;
    const ProcessorDevPtr device = MakeProcessorDevice(item, processor);
    layout_->processorDevices[processor->oid] = device;
    if (rule->layout == ProcessorLayout::kWhole) {
      PlaceOverBlock(item, device, rule->grids);
      return;
    }
    for (const PRO_DISPLAY_ITEM& output : item.display) {
      std::string name = rule->layout == ProcessorLayout::kPerCell ? MakeIndexedNodeName(output, processor->oid)
                                                                   : MakeChannelNodeName(output, processor->oid);
      // Recorded before the cell check, so an output that lies off the wall has its name here but
      // no display device.
      layout_->displayNames.push_back(name);
      if (!layout_->HasCell(output.cube.x, output.cube.y)) continue;
      // The copy shares the processor's origin, canvas and resource; only name and cell are its
      // own.
      auto display = std::make_shared<ProcessorDisplayDev>(*device);
      display->name = std::move(name);
      display->cell = output.cube;
      layout_->processorDevices[display->name] = display;
      const std::size_t cell = layout_->CellIndex(output.cube.x, output.cube.y);
      Place(cell, display, rule->grids);
      // The display takes the kDsp grid, and the other three grids hold the whole processor at
      // this cell.
      if (rule->layout == ProcessorLayout::kZav7) Place(cell, device, kDnp | kDvp | kDap);
    }
  }

  // The processor's canvas lies on the wall so that each of its outputs sits at its wall cell on the wall
  // and at its own cell on the processor.
  ProcessorDevPtr MakeProcessorDevice(const WALL_PRO_ITEM& item, const std::shared_ptr<const PROCESSOR_RESOURCE>& processor) {
    GRID_POINT wallCell = item.beginindex;
    if (!item.display.empty()) {
      const auto smallest = std::min_element(item.display.begin(), item.display.end(),
                                             [](const auto& a, const auto& b) { return PointBefore(a.cube, b.cube); });
      // An unset smallest cell is no anchor; the block's first cell is used instead.
      if (smallest->cube.x != -1 && smallest->cube.y != -1) wallCell = smallest->cube;
    }
    const PRO_DISPLAY_ITEM* own = nullptr;
    for (const PRO_DISPLAY_ITEM& output : processor->display) {
      const bool onWall = std::any_of(item.display.begin(), item.display.end(),
                                      [&](const PRO_DISPLAY_ITEM& wallOutput) { return SameOutput(output, wallOutput); });
      // Only outputs that are also on this wall may serve as anchor, and the first by row, then
      // column, wins.
      if (onWall && (!own || PointBefore(output.cube, own->cube))) own = &output;
    }
    GRID_POINT processorCell = processor->beginindex;
    if (own && own->cube.x != -1 && own->cube.y != -1) processorCell = own->cube;

    auto device = std::make_shared<ProcessorDisplayDev>();
    // With the anchor in wall column 4 and processor column 1 and cells 1000 wide, the canvas
    // starts at 3000.
    device->originX = Saturate((std::int64_t{wallCell.x} - processorCell.x) * wall_.unitwidth);
    device->originY = Saturate((std::int64_t{wallCell.y} - processorCell.y) * wall_.unitheight);
    device->canvas = Canvas(processor->unitwidth, processor->column, processor->unitheight, processor->row);
    device->resource = processor;
    device->name = processor->oid;
    device->cell = item.beginindex;
    return device;
  }

  void PlaceOverBlock(const WALL_PRO_ITEM& item, const ProcessorDevPtr& device, unsigned grids) {
    // Unsigned bounds, clipped to the wall: negative corners cover nothing.
    const auto rowEnd = std::min<std::uint32_t>(static_cast<std::uint32_t>(item.endindex.y), wall_.row - 1u);
    const auto columnEnd = std::min<std::uint32_t>(static_cast<std::uint32_t>(item.endindex.x), wall_.column - 1u);
    // Both ends are included: rows 2 to 9 on a wall of 4 rows cover rows 2 and 3.
    for (auto row = static_cast<std::uint32_t>(item.beginindex.y); row <= rowEnd; ++row) {
      for (auto column = static_cast<std::uint32_t>(item.beginindex.x); column <= columnEnd; ++column) {
        Place(layout_->CellIndex(column, row), device, grids);
      }
    }
  }

  // A later device replaces an earlier one in the same cell, so the order of the wall's processor
  // list matters.
  void Place(std::size_t cell, const ProcessorDevPtr& device, unsigned grids) {
    if (grids & kDsp) layout_->dspGrid[cell] = device;
    if (grids & kDnp) layout_->dnpGrid[cell] = device;
    if (grids & kDvp) layout_->dvpGrid[cell] = device;
    if (grids & kDap) layout_->dapGrid[cell] = device;
  }

  std::shared_ptr<WallLayout> layout_;
  const WALL_RESOURCE& wall_;
  const RecordLookup& lookup_;
};

}  // namespace

bool WallLayout::HasCell(std::int64_t column, std::int64_t row) const {
  return column >= 0 && row >= 0 && column < Columns() && row < Rows();
}

// Kinds without a processor grid give null, which callers must check.
const std::vector<ProcessorDevPtr>* WallLayout::ProcessorGrid(std::int32_t kind) const {
  switch (kind) {
    case wndtype::kDsp:
      return &dspGrid;
    case wndtype::kDnp:
      return &dnpGrid;
    case wndtype::kDap:
      return &dapGrid;
    case wndtype::kDvp:
      return &dvpGrid;
    default:
      return nullptr;
  }
}

// The separators keep names apart: slot 1, channel 23 reads "1-23", and slot 12, channel 3 reads
// "12-3".
std::string MakeChannelNodeName(const PRO_DISPLAY_ITEM& output, const std::string& processorOid) {
  return output.ip + ":" + std::to_string(output.slot) + "-" + std::to_string(output.channel) + "|" + processorOid;
}

// The row comes first: x 3, y 1 on P gives "1-3|P".
std::string MakeIndexedNodeName(const PRO_DISPLAY_ITEM& output, const std::string& processorOid) {
  return std::to_string(output.cube.y) + "-" + std::to_string(output.cube.x) + "|" + processorOid;
}

// An empty text means the geometry is usable. Cell sizes of zero pass.
std::string WallGeometryProblem(const WALL_RESOURCE& wall) {
  const auto outside = [](std::int32_t value) { return value < 1 || value > kMaxCells; };
  if (outside(wall.row) || outside(wall.column)) {
    return "rows " + std::to_string(wall.row) + " and columns " + std::to_string(wall.column) + " must each lie in 1..255";
  }
  if (wall.unitwidth < 0 || wall.unitheight < 0) {
    return "negative cell size " + std::to_string(wall.unitwidth) + " x " + std::to_string(wall.unitheight);
  }
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  // Multiplied in 64 bits so the check itself cannot overflow: a width of 10000000 over 255
  // columns is 2550000000, above 2147483647, and is refused.
  if (std::int64_t{wall.unitwidth} * wall.column > kLargest || std::int64_t{wall.unitheight} * wall.row > kLargest) {
    return "cell size " + std::to_string(wall.unitwidth) + " x " + std::to_string(wall.unitheight) + " too large";
  }
  return {};
}

// The builder keeps only a reference to lookup, which is enough because it is gone when this call
// returns.
std::shared_ptr<const WallLayout> BuildWallLayout(std::shared_ptr<const WALL_RESOURCE> wall, const RecordLookup& lookup) {
  return LayoutBuilder(std::move(wall), lookup).Build();
}
