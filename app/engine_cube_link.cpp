/*
 * Turns the window engine's display-unit calls into the binding's records and passes them on. Some
 * go to the binding's own methods, some to the function set behind Funcs(), and the unit commands
 * to helpers that are handed that set. Most calls bound for the function set test for offline
 * debug here first and answer without reaching it. Between BeginWallBatch and EndWallBatch the
 * engine gathers results under "row,column" keys, which EndWallBatch parses back into cells and
 * writes anew.
 */
#include "app/engine_cube_link.h"

#include <charconv>

#include "unitlib/engine_unit_commands.h"

namespace {

CUBE_POSITION CubeLinkCell(CUBE_CELL cell) { return {cell.row, cell.column}; }

// A grid point counts across first and then down, the reverse of a cell: row 1, column 2 becomes
// {2, 1}.
GRID_POINT CubeLinkPoint(CUBE_CELL cell) { return {cell.column, cell.row}; }

// Keys that are not a unit cell stay out of what the library is handed.
bool CubeLinkParseKey(const std::string& key, CUBE_POSITION& cell) {
  const std::size_t comma = key.find(',');
  if (comma == std::string::npos) return false;
  unsigned row = 0;
  unsigned column = 0;
  const char* end = key.data() + key.size();
  const auto rowParsed = std::from_chars(key.data(), key.data() + comma, row);
  const auto columnParsed = std::from_chars(key.data() + comma + 1, end, column);
  // Each number must use up its whole side of the comma and fit the cell's 8 bits. "1,2" gives row
  // 1, column 2, while ",2", "1,2x" and "1,2,3" are refused. "1,256" is refused as well, since the
  // cast below would turn 256 into column 0.
  if (rowParsed.ec != std::errc() || rowParsed.ptr != key.data() + comma || columnParsed.ec != std::errc() ||
      columnParsed.ptr != end || row > 0xFF || column > 0xFF) {
    return false;
  }
  // The caller's cell is written only on success; a refused key leaves it as it was.
  cell = {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)};
  return true;
}

// Writes the offline answer into the item and returns the same value, so the two cannot disagree.
RESULT_PAIR CubeLinkOffline(RESULT_ITEM& item) {
  item.result = kOfflineDebugResult;
  return kOfflineDebugResult;
}

// Offline-debug: the batched unit commands send nothing and report success.
bool SkippedOffline(RESULT_ITEM& item) {
  // On true the item already holds its answer, and the caller must return without touching the
  // library.
  if (!CCubeSDKDll::IsOfflineDebug()) return false;
  CubeLinkOffline(item);
  return true;
}

}  // namespace

// CubeLinkParseKey reads this form back, so the two must change together: row 1, column 2 is "1,2"
// with no spaces.
std::string EngineCubeResultKey(CUBE_POSITION cell) {
  return std::to_string(cell.row) + "," + std::to_string(cell.column);
}

RESULT_PAIR CEngineCubeLink::Open() { return binding_.Open(); }

void CEngineCubeLink::Uninit() { binding_.Funcs().CubeSdkUninit(); }

RESULT_PAIR CEngineCubeLink::AddCubeWall(const CUBE_RECORD_LIST& units, const std::string& wallOid,
                                         std::int32_t rows, std::int32_t columns, CUBE_CELL sync) {
  return binding_.AddCubeWall(units, wallOid, rows, columns, CubeLinkPoint(sync));
}

RESULT_PAIR CEngineCubeLink::RemoveCubeWall(const std::string& wallOid) {
  return binding_.Funcs().RemoveCubeWall(wallOid);
}

RESULT_PAIR CEngineCubeLink::CloseAllLspWnd(RESULT_ITEM& item, const std::string& wallOid) {
  // Set ahead of the call, so the item already names its command when the binding receives it.
  item.name = "CloseLspWnd";
  return binding_.CloseAllLspWnd(wallOid, item);
}

RESULT_PAIR CEngineCubeLink::BeginWallBatch(const std::string& wallOid, bool force) {
  if (CCubeSDKDll::IsOfflineDebug()) return kOfflineDebugResult;
  return binding_.Funcs().BeginWallBatch(wallOid, force);
}

RESULT_PAIR CEngineCubeLink::EndWallBatch(CUBE_RESULT_MAP& results, const std::string& wallOid, bool replace) {
  // Offline, results stays exactly as the caller filled it, even when replace is set.
  if (CCubeSDKDll::IsOfflineDebug()) return kOfflineDebugResult;
  CUBE_POSITION_SET units;
  if (replace) {
    // The cells have to be collected before results is cleared, because its keys are their only
    // source. A key that does not parse is left out without an error.
    for (const auto& [key, item] : results) {
      CUBE_POSITION cell;
      if (CubeLinkParseKey(key, cell)) units.insert(cell);
    }
  }
  const RESULT_PAIR result = binding_.Funcs().EndWallBatch(wallOid, replace, units);
  // With replace, the entries are rebuilt from the set as it stands after the call. Entries under
  // keys that named no unit are therefore gone, and what the old items held is dropped. Without
  // replace the old entries are not cleared.
  if (replace) results.clear();
  for (const CUBE_POSITION& cell : units) {
    RESULT_ITEM& item = results[EngineCubeResultKey(cell)];
    item.target = EngineCubeResultKey(cell);
    // The library answers once for the whole batch, so each unit listed here gets that same
    // result.
    item.result = result;
  }
  return result;
}

void CEngineCubeLink::SwitchInner(const std::string& wallOid, CUBE_CELL cell, std::int32_t devHandle,
                                  std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) {
  if (SkippedOffline(item)) return;
  EngineSwitchInner(binding_.Funcs(), wallOid, CubeLinkCell(cell), devHandle, port, input, item);
}

void CEngineCubeLink::SwitchLoop(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                                 RESULT_ITEM& item) {
  if (SkippedOffline(item)) return;
  EngineSwitchLoop(binding_.Funcs(), wallOid, CubeLinkCell(cell), port, input, item);
}

void CEngineCubeLink::ReleaseInner(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port,
                                   std::uint8_t input, RESULT_ITEM& item) {
  if (SkippedOffline(item)) return;
  EngineReleaseInner(binding_.Funcs(), wallOid, CubeLinkCell(cell), port, input, item);
}

void CEngineCubeLink::ReleaseLoop(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                                  RESULT_ITEM& item) {
  if (SkippedOffline(item)) return;
  EngineReleaseLoop(binding_.Funcs(), wallOid, CubeLinkCell(cell), port, input, item);
}

void CEngineCubeLink::LoadChannelParam(const std::string& wallOid, CUBE_CELL cell, std::uint8_t channel,
                                       const SIGNAL_PARAM_LIST& data, RESULT_ITEM& item) {
  if (SkippedOffline(item)) return;
  // The library's pair list is built from the engine's as a local, so it lasts only until this
  // call returns.
  const CUBE_TEXT_PAIR_LIST params(data.begin(), data.end());
  binding_.Funcs().LoadChannelParam(wallOid, CubeLinkCell(cell), channel, params, item);
}

void CEngineCubeLink::SetSignal(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                                bool flag, const CUBE_SIGNAL_PARAM& param, RESULT_ITEM& item) {
  // The binding wants the cell as a point, and input before port, the reverse of this method's own
  // order. Both are 8-bit numbers, so the compiler would not notice a swap.
  binding_.SetSignal(wallOid, CubeLinkPoint(cell), input, port, flag, param.channelParams, param.unitValue,
                     param.devHandle, item);
}

RESULT_PAIR CEngineCubeLink::SetWndPosition(const std::string& wallOid, std::int32_t& devHandle,
                                            const CUBE_UNIT_LIST& units, std::int32_t style, std::int32_t unitValue,
                                            RESULT_ITEM& item, WND_RECT& rect) {
  CUBE_WINDOW_UNIT_LIST withPorts;
  withPorts.reserve(units.size());
  // Each unit is given port 0 and the version with ports does the rest, so both forms share one
  // conversion and one offline check.
  for (const GRID_POINT& point : units) withPorts.push_back({point, 0});
  return SetWndPositionOnPorts(wallOid, devHandle, withPorts, style, unitValue, item, rect);
}

RESULT_PAIR CEngineCubeLink::SetWndPositionOnPorts(const std::string& wallOid, std::int32_t& devHandle,
                                                   const CUBE_WINDOW_UNIT_LIST& units, std::int32_t style,
                                                   std::int32_t unitValue, RESULT_ITEM& item, WND_RECT& rect) {
  // Offline, devHandle and rect keep the values the caller passed in; only the item is written.
  if (CCubeSDKDll::IsOfflineDebug()) return CubeLinkOffline(item);
  std::vector<ENGINE_WINDOW_UNIT> cells;
  cells.reserve(units.size());
  // Points become row-and-column positions here, each keeping its own port and its place in the
  // list.
  for (const CUBE_WINDOW_UNIT& unit : units) cells.push_back({CubePositionFromGridPoint(unit.point), unit.port});
  return EngineSetWndPosition(binding_.Funcs(), wallOid, devHandle, cells, style, unitValue, item, rect);
}

void CEngineCubeLink::CloseLspWnd(const std::string& wallOid, std::int32_t devHandle, const CUBE_UNIT_LIST& units,
                                  RESULT_ITEM& item) {
  binding_.CloseLspWnd(wallOid, devHandle, units, item);
}

void CEngineCubeLink::WinImageSetTop(const std::string& wallOid, std::int32_t devHandle, const CUBE_UNIT_LIST& units,
                                     RESULT_ITEM& item) {
  binding_.WinImageSetTop(wallOid, devHandle, units, item);
}

void CEngineCubeLink::WinImageShow(const std::string& wallOid, std::int32_t devHandle, const CUBE_UNIT_LIST& units,
                                   RESULT_ITEM& item) {
  binding_.WinImageShow(wallOid, devHandle, units, item);
}

void CEngineCubeLink::WinImageActivate(const std::string& wallOid, std::int32_t devHandle,
                                       const CUBE_UNIT_LIST& units, bool activate, RESULT_ITEM& item) {
  // The binding takes activate ahead of the units, unlike this method.
  binding_.WinImageActivate(wallOid, devHandle, activate, units, item);
}

RESULT_PAIR CEngineCubeLink::GetCubeResolutionInfo(const std::string& unitName, std::int32_t channel,
                                                   CUBE_RESOLUTION_INFO& info) {
  // Offline, info is left untouched.
  if (CCubeSDKDll::IsOfflineDebug()) return kOfflineDebugResult;
  SIGNAL_RESOLUTION_INFO answer;
  const RESULT_PAIR result = binding_.Funcs().GetCubeResolutionInfo(unitName, true, channel, answer);
  // Copied whether or not the call succeeded, so the caller has to look at the returned result
  // before it relies on info.
  info.kind = answer.resolution;
  info.value = answer.linkCount;
  return result;
}
