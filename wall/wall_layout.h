#pragma once
// The display-device tables of a wall: for every cell, which display unit or which processor output shows
// it, separately per kind of window, and the devices by name. A layout is built whole from a wall record
// and never changed afterwards; a wall engine swaps in a new one when its wall changes, so a window
// operation works on one consistent layout from start to end, and other walls may read it without a lock.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/geometry.h"
#include "core/wall_records.h"
#include "wall/cube_sdk_dll.h"

// A unit or processor as it sits on the wall: where its canvas origin lies in wall coordinates, its
// drawable area relative to that origin (left and top always 0), its record and its name (the unit's OID,
// the processor's OID, or the name of one processor display), and the wall cell it was placed at (a unit's
// cell, a processor's first cell, the cell a display feeds: the displays of a processor share its origin).
template <class Record>
struct WallDisplayDev {
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  GRID_POINT cell;
  WND_RECT canvas;
  std::shared_ptr<const Record> resource;
  std::string name;
};
using UnitDisplayDev = WallDisplayDev<BASE_CUBE_RESOURCE>;  // a wall never reads a unit's ports
using ProcessorDisplayDev = WallDisplayDev<PROCESSOR_RESOURCE>;
using UnitDevPtr = std::shared_ptr<const UnitDisplayDev>;
using ProcessorDevPtr = std::shared_ptr<const ProcessorDisplayDev>;

struct WallLayout {
  std::shared_ptr<const WALL_RESOURCE> wall;  // null for an engine not initialised yet
  // One slot per cell, index row * columns + column; an empty slot has no device.
  std::vector<UnitDevPtr> unitGrid;      // unit windows (WT_LSP)
  std::vector<ProcessorDevPtr> dspGrid;  // WT_DSP
  std::vector<ProcessorDevPtr> dnpGrid;  // WT_DNP
  std::vector<ProcessorDevPtr> dvpGrid;  // WT_DVP
  std::vector<ProcessorDevPtr> dapGrid;  // WT_DAP
  std::vector<std::string> displayNames;  // every per-display name made, also of outputs outside the wall
  std::map<std::string, UnitDevPtr, std::less<>> unitDevices;
  std::map<std::string, ProcessorDevPtr, std::less<>> processorDevices;
  CUBE_RECORD_LIST units;  // the units found, in the wall's unit order, for the display-unit library

  std::int32_t Rows() const { return wall ? wall->row : 0; }
  std::int32_t Columns() const { return wall ? wall->column : 0; }
  // Whether a cell lies on the wall (negative values do not).
  bool HasCell(std::int64_t column, std::int64_t row) const;
  std::size_t CellIndex(std::int64_t column, std::int64_t row) const {
    return static_cast<std::size_t>(row * Columns() + column);
  }
  // The processor grid of a processor window kind, or null for other kinds.
  const std::vector<ProcessorDevPtr>* ProcessorGrid(std::int32_t kind) const;
};

// Names under which the signal-path module knows a processor's display outputs: by channel
// ("<ip>:<slot>-<channel>|<processor OID>") and by cell ("<row>-<column>|<processor OID>").
std::string MakeChannelNodeName(const PRO_DISPLAY_ITEM& output, const std::string& processorOid);
std::string MakeIndexedNodeName(const PRO_DISPLAY_ITEM& output, const std::string& processorOid);

// Why a wall record cannot make an engine (empty when it can): rows and columns must lie in 1..255 (cells
// travel as bytes to the devices), the cell size must not be negative and the wall's size in wall
// coordinates must fit 32 bits.
std::string WallGeometryProblem(const WALL_RESOURCE& wall);

// Looks a device record up by type and OID; null when there is none.
using RecordLookup = std::function<LORQ_RESOURCE_PTR(std::int32_t type, const std::string& oid)>;

// The tables of a wall whose geometry WallGeometryProblem accepts. Units and processors that the lookup
// does not find, and processors of an unknown model, get no device.
std::shared_ptr<const WallLayout> BuildWallLayout(std::shared_ptr<const WALL_RESOURCE> wall, const RecordLookup& lookup);
