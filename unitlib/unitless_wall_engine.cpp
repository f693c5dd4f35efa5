/*
 * Keeps the register of walls and answers every other wall operation without sending anything.
 * Adding a wall fills a CUBE_WALL from the grid and entries, hands it to the library and then, if
 * an entry named a controller system, registers that system; removing undoes both. The remaining
 * methods return fixed results and mostly leave their output parameters alone, so callers must
 * look at the result before they use an output. Refused window positions, the loop switch and the
 * loop configuration are the cases that still write something.
 */
#include "unitlib/unitless_wall_engine.h"

#include "unitlib/connect_url.h"
#include "unitlib/cube_library.h"
#include "unitlib/hestra_link.h"
#include "unitproto/cube_results.h"

namespace {
constexpr RESULT_PAIR kNoUnit = CubeResult(cube_code::kUnknownUnit);
}  // namespace

RESULT_PAIR CUnitlessWallEngine::AddCubeWall(const std::string& name, std::int32_t rows, std::int32_t columns,
                                            const std::vector<CUBE_ENTRY>& entries, CUBE_POSITION syncCell) {
  auto wall = std::make_shared<CUBE_WALL>();
  wall->name = name;
  // The wall keeps its grid size in one byte each, so rows and columns must lie within 0 to 255.
  wall->rowCount = static_cast<std::uint8_t>(rows);
  wall->columnCount = static_cast<std::uint8_t>(columns);
  wall->entries = SortedCubeEntries(entries);
  wall->syncRow = syncCell.row;
  wall->syncColumn = syncCell.column;
  // Zero means the cell is usable. Positions count from 0: on a wall of 2 rows and 3 columns, cell
  // (1, 2) is valid and (2, 0) is not.
  wall->syncCellInvalid = syncCell.row < wall->rowCount && syncCell.column < wall->columnCount ? 0 : 1;
  // If several controller-service entries carry a system id, the last one in the caller's order
  // wins.
  for (const CUBE_ENTRY& entry : entries) {
    const CONNECT_URL url = ParseConnectUrl(entry.controlUrl);
    if (url.kind == link_kind::kControllerService && (url.found & url_found::kSystemId)) wall->systemId = url.systemId;
  }
  // Copied out first, because the move below leaves wall empty. An id of -1 skips the system
  // registration.
  const std::int32_t systemId = wall->systemId;
  library_.RegisterWall(std::move(wall));
  // A failed registration leaves the wall registered, without a connection to its controller system.
  if (systemId != -1) RegisterWallSystem(library_, systemId, rows, columns);
  return kCubeOk;
}

// The wall is looked up before it is removed, since its system id is needed afterwards. An unknown
// name also returns kCubeOk.
RESULT_PAIR CUnitlessWallEngine::RemoveCubeWall(const std::string& name) {
  const CUBE_WALL_PTR wall = library_.Walls().Find(name);
  library_.Walls().Remove(name);
  if (wall) library_.DropSystemRegistration(wall->systemId);
  return kCubeOk;
}

// No batch is recorded, so beginning twice or ending without a beginning succeeds as well.
RESULT_PAIR CUnitlessWallEngine::BeginWallBatch(CUBE_WALL&, bool) { return kCubeOk; }
RESULT_PAIR CUnitlessWallEngine::EndWallBatch(CUBE_WALL&, bool, CUBE_POSITION_SET&) { return kCubeOk; }

RESULT_PAIR CUnitlessWallEngine::WallSetWndPosition(RESULT_ITEM&, CUBE_OPEN_WND_PARAM_SDK& param, CUBE_WALL&,
                                                   WND_RECT& applied) {
  // The requested rectangle is handed back although the position is refused, so applied holds a
  // defined value on this path.
  applied = param.rect;
  return CubeResult(cube_code::kWndPositionRefused);
}

RESULT_PAIR CUnitlessWallEngine::WallMoveLspWnd(CUBE_WALL&, const CUBE_MOVE_WND_PARAM& param, WND_RECT& applied,
                                               RESULT_ITEM&) {
  applied = param.rect;
  return CubeResult(cube_code::kWndPositionRefused);
}

RESULT_PAIR CUnitlessWallEngine::WallCloseLspWnd(CUBE_WALL&, std::int32_t, const CUBE_POSITION_LIST&, RESULT_ITEM&,
                                                bool) {
  // The item is left as the caller passed it.
  return kCubeOk;
}
RESULT_PAIR CUnitlessWallEngine::WallCloseAllLspWnd(CUBE_WALL&, RESULT_ITEM&) { return kCubeOk; }

RESULT_PAIR CUnitlessWallEngine::WallGetChannelParam(CUBE_WALL&, CUBE_POSITION, std::int32_t, int, std::string&,
                                                    CUBE_TEXT_PAIR_LIST&, std::string&) {
  // The detail, values and property text stay untouched.
  return kNoUnit;
}
RESULT_PAIR CUnitlessWallEngine::WallLoadChannelParam(const CUBE_TEXT_PAIR_LIST&, CUBE_POSITION, CUBE_WALL&,
                                                     std::int32_t, RESULT_ITEM&) {
  return kNoUnit;
}
RESULT_PAIR CUnitlessWallEngine::WallSetChannelParam(CUBE_POSITION, const CUBE_TEXT_PAIR_LIST&, CUBE_WALL&,
                                                    std::int32_t, std::string&) {
  return kNoUnit;
}
RESULT_PAIR CUnitlessWallEngine::WallGetChannelProperty(CUBE_WALL&, CUBE_POSITION, CUBE_CHANNEL_PROPERTY_INFO&) {
  return kNoUnit;
}
RESULT_PAIR CUnitlessWallEngine::WallGetResolutionInfo(CUBE_POSITION, SIGNAL_RESOLUTION_INFO&, CUBE_WALL&, bool,
                                                      std::int32_t) {
  return kNoUnit;
}

RESULT_PAIR CUnitlessWallEngine::GetCubeOperationTree(const std::string&, std::string&) { return kNoUnit; }

RESULT_PAIR CUnitlessWallEngine::QueryUnitValues(const std::string&, RESULT_LIST&, CUBE_WALL&,
                                                std::vector<CUBE_INFO_REQUEST>& requests) {
  // An empty list is told apart from a missing unit: with no keys there was nothing to ask, so the
  // result is kNothingReported. With one key or more it is kNoUnit, and results gets no item.
  return requests.empty() ? CubeResult(cube_code::kNothingReported) : kNoUnit;
}
RESULT_PAIR CUnitlessWallEngine::ApplyUnitOptions(const std::string&, CUBE_WALL&, const CUBE_TEXT_PAIR_LIST& options,
                                                 RESULT_LIST&) {
  // The same split as for queries: no options gives kNothingReported, otherwise kNoUnit.
  return options.empty() ? CubeResult(cube_code::kNothingReported) : kNoUnit;
}

RESULT_PAIR CUnitlessWallEngine::WallSwitchInner(CUBE_POSITION, CUBE_WALL&, std::int32_t, std::int32_t, std::int32_t,
                                                RESULT_ITEM&) {
  return kNoUnit;
}
RESULT_PAIR CUnitlessWallEngine::WallSwitchLoop(CUBE_POSITION, CUBE_WALL&, std::int32_t, std::int32_t,
                                               RESULT_ITEM& item) {
  // Only the name is set; the failure travels in the return value and not in item.result.
  item.name = "SwitchLoop";
  return kNoUnit;
}
RESULT_PAIR CUnitlessWallEngine::WallReleaseInner(std::int32_t, CUBE_WALL&, CUBE_POSITION) { return kNoUnit; }
RESULT_PAIR CUnitlessWallEngine::WallReleaseLoop(std::int32_t, CUBE_WALL&, CUBE_POSITION) { return kNoUnit; }
RESULT_PAIR CUnitlessWallEngine::WallWinImageOperate(RESULT_ITEM&, CUBE_WALL&, std::int32_t, const CUBE_POSITION_LIST&,
                                                    const std::string&) {
  return kNoUnit;
}
RESULT_PAIR CUnitlessWallEngine::WallSetQEBLoopConfiguration(CUBE_WALL&, const CUBE_LOOP_CONFIG& config,
                                                            RESULT_LIST& nested) {
  if (config.empty()) return CubeResult(cube_code::kNothingReported);
  // One failed item per configuration entry, so three entries append three items and the call
  // returns kAllFailed. The items carry no target name.
  for (std::size_t i = 0; i < config.size(); ++i) {
    RESULT_ITEM item;
    item.name = "SetQEBLoopConfiguration";
    item.result = kNoUnit;
    item.targettype = cube_module::kUnitResourceType;
    nested.push_back(std::move(item));
  }
  return CubeResult(cube_code::kAllFailed);
}

// There is no worker here, so start and stop may come in any order and number.
void CUnitlessWallEngine::StartScreenProtectWorker(CUBE_WALL&) {}
void CUnitlessWallEngine::StopScreenProtectWorker(CUBE_WALL&) {}
void CUnitlessWallEngine::ApplyShowModeToWall(CUBE_WALL&, const std::string&) {}
