/*
 * Builds, replaces and removes walls in the library's table and passes unit operations on to free
 * functions, most of them of the same name. Operations that may need the wall's controller system
 * first go through RegisterIfPending, then hand over the wall with the library or a context made
 * from it. Adding and removing hold the wall-table lock and take a wall's own lock inside it. The
 * engine itself keeps little: the library reference, the transport factory and a flag for the
 * first registration.
 */
#include "unitlib/cube_wall_engine.h"

#include <mutex>

#include "unitlib/cube_library.h"
#include "unitlib/hestra_link.h"
#include "unitlib/library_key_exchange.h"
#include "unitlib/library_screen_protect_host.h"
#include "unitlib/unit_settings.h"
#include "unitlib/wall_batch.h"
#include "unitlib/wall_channel_params.h"
#include "unitlib/wall_switching.h"
#include "unitlib/wall_windows.h"
#include "unitproto/cube_results.h"

namespace {

// Units registered again with the same entry keep what their switches recorded.
void CarryUnitCaches(const CUBE_WALL& from, CUBE_WALL& to) {
  // Goes through the new wall's units and looks each up in both entry lists by name. The caller
  // holds the old wall's unit lock, so the recorded inputs cannot change while they are copied.
  for (CUBE_UNIT_SLOT& slot : to.units) {
    const CUBE_ENTRY* now = FindCubeEntry(to, slot.unit->Name());
    const CUBE_ENTRY* before = FindCubeEntry(from, slot.unit->Name());
    // A unit whose entry differs in any compared field, or is missing from either list, keeps the
    // state its new object was built with.
    if (!now || !before || !(*now == *before)) continue;
    for (const CUBE_UNIT_SLOT& old : from.units) {
      // The cell must match as well as the name, so the state comes from the object at the same
      // place in the old wall.
      if (old.unit->Name() != slot.unit->Name() || old.unit->Row() != slot.unit->Row() ||
          old.unit->Column() != slot.unit->Column()) {
        continue;
      }
      // Copied rather than moved, because a caller that found the old wall earlier may still be
      // using its units.
      slot.unit->LoopInputs() = old.unit->LoopInputs();
      slot.unit->InputKinds() = old.unit->InputKinds();
      break;
    }
  }
}

}  // namespace

CCubeWallEngine::CCubeWallEngine(CCubeLibrary& library, WallTransportFactory transports)
    : library_(library), transports_(std::move(transports)) {}

RESULT_PAIR CCubeWallEngine::AddCubeWall(const std::string& name, std::int32_t rows, std::int32_t columns,
                                         const std::vector<CUBE_ENTRY>& entries, CUBE_POSITION syncCell) {
  // The new wall is built apart from the table. If the build fails, this method returns before it
  // touches a registered wall of that name, and the destructor of the unfinished wall gives back
  // the ports recorded in it.
  auto wall = std::make_shared<CUBE_WALL>();
  {
    std::lock_guard tableLock(library_.Walls().Lock());
    if (!CreateWallConnections(library_, transports_, *wall, name, rows, columns, entries, syncCell)) {
      return CubeResult(cube_code::kWallNotBuilt);
    }
    if (const CUBE_WALL_PTR old = library_.Walls().Find(name)) {
      {
        // Taken inside the table lock, the order the wall's lock requires. It is released again
        // before the unit lock is taken, so the two are not held together here.
        std::lock_guard lock(old->lock);
        StopScreenProtectWorker(*old);
      }
      // Waits for an operation still running on the old units, so that the copy sees what it
      // recorded.
      std::lock_guard unitLock(old->unitLock);
      CarryUnitCaches(*old, *wall);
    }
    // Comes after the copy, while the old wall can still be found by name, and before AddUnit,
    // since entering a wall in the table clears the old one out of the unit index.
    library_.RegisterWall(wall);
    library_.EnsureSerialClient(false);
    for (const CUBE_UNIT_SLOT& slot : wall->units) {
      // Name, row and column are enough, as AddUnit reads no other field of the entry.
      CUBE_ENTRY located;
      located.name = slot.unit->Name();
      located.row = slot.unit->Row();
      located.column = slot.unit->Column();
      library_.Walls().AddUnit(located, wall->systemId, name);
    }
  }
  // Outside the wall-table lock (the caller holds the registration lock): the exchange may take seconds. A
  // failed registration leaves the wall registered, without a connection to its controller system.
  if (wall->systemId != -1) RegisterWallSystem(library_, wall->systemId, rows, columns);
  // A failed build returns earlier, so the flag waits for the first wall that is really built; a
  // failed system registration does not hold it back. It is cleared before the call, so that a
  // wall added from within the show mode would not start it a second time.
  if (firstRegistration_) {
    firstRegistration_ = false;
    library_.ExecAutoShowMode(FetchLcdPluginData());
  }
  return kCubeOk;
}

// Gives no result, so the operation that called it goes on whatever came of the registration. A
// wall without a controller system, id -1, is skipped.
void CCubeWallEngine::RegisterIfPending(const CUBE_WALL& wall) {
  if (wall.systemId != -1) RegisterPendingWallSystem(library_, wall.systemId);
}

// An unknown name is no error: nothing is released and the answer is still success.
RESULT_PAIR CCubeWallEngine::RemoveCubeWall(const std::string& name) {
  std::lock_guard tableLock(library_.Walls().Lock());
  const CUBE_WALL_PTR wall = library_.Walls().Find(name);
  if (wall) {
    std::lock_guard lock(wall->lock);
    // Stopped here rather than left to the destructor, because a caller that still holds the wall
    // could keep it, and its worker, alive long after the removal.
    StopScreenProtectWorker(*wall);
  }
  library_.Walls().Remove(name);
  // The local pointer keeps the wall readable after it has left the table. If it is the last one,
  // the wall is destroyed on return, while the table lock is still held.
  if (wall) library_.DropSystemRegistration(wall->systemId);
  return kCubeOk;
}

// The leading :: is essential in these forwarding methods: without it the call would find the
// member of the same name and recurse without end. Opening a batch does not try a pending
// registration; EndWallBatch does.
RESULT_PAIR CCubeWallEngine::BeginWallBatch(CUBE_WALL& wall, bool force) { return ::BeginWallBatch(wall, force); }

RESULT_PAIR CCubeWallEngine::EndWallBatch(CUBE_WALL& wall, bool final, CUBE_POSITION_SET& units) {
  // Tried before the batch is handed on, so that the queued commands meet a registered system
  // where that is possible.
  RegisterIfPending(wall);
  return ::EndWallBatch(library_, wall, final, units);
}

RESULT_PAIR CCubeWallEngine::WallSetWndPosition(RESULT_ITEM& item, CUBE_OPEN_WND_PARAM_SDK& param, CUBE_WALL& wall,
                                                WND_RECT& applied) {
  RegisterIfPending(wall);
  return ::WallSetWndPosition(library_, item, param, wall, applied);
}

RESULT_PAIR CCubeWallEngine::WallMoveLspWnd(CUBE_WALL& wall, const CUBE_MOVE_WND_PARAM& param, WND_RECT& applied,
                                            RESULT_ITEM& item) {
  RegisterIfPending(wall);
  return ::WallMoveLspWnd(library_, wall, param, applied, item);
}

RESULT_PAIR CCubeWallEngine::WallCloseLspWnd(CUBE_WALL& wall, std::int32_t windowId, const CUBE_POSITION_LIST& units,
                                             RESULT_ITEM& item, bool noSend) {
  // Tried even when noSend is set, since the flag is only passed on.
  RegisterIfPending(wall);
  return ::WallCloseLspWnd(wall, windowId, units, item, noSend);
}

RESULT_PAIR CCubeWallEngine::WallCloseAllLspWnd(CUBE_WALL& wall, RESULT_ITEM& item) {
  RegisterIfPending(wall);
  return ::WallCloseAllLspWnd(wall, item);
}

RESULT_PAIR CCubeWallEngine::WallGetChannelParam(CUBE_WALL& wall, CUBE_POSITION unit, std::int32_t channelKind,
                                                 int propertyFlag, std::string& detail, CUBE_TEXT_PAIR_LIST& values,
                                                 std::string& propertyText) {
  RegisterIfPending(wall);
  // The context is a temporary made for this one call, so the function called must not keep a
  // reference to it.
  return ::WallGetChannelParam(LibraryChannelContext(library_), wall, unit, channelKind, propertyFlag, detail, values,
                               propertyText);
}

RESULT_PAIR CCubeWallEngine::WallLoadChannelParam(const CUBE_TEXT_PAIR_LIST& params, CUBE_POSITION unit,
                                                  CUBE_WALL& wall, std::int32_t channelKind, RESULT_ITEM& item) {
  RegisterIfPending(wall);
  return ::WallLoadChannelParam(LibraryChannelContext(library_), params, unit, wall, channelKind, item);
}

RESULT_PAIR CCubeWallEngine::WallSetChannelParam(CUBE_POSITION unit, const CUBE_TEXT_PAIR_LIST& params,
                                                 CUBE_WALL& wall, std::int32_t channelKind, std::string& detail) {
  RegisterIfPending(wall);
  return ::WallSetChannelParam(LibraryChannelContext(library_), unit, params, wall, channelKind, detail);
}

RESULT_PAIR CCubeWallEngine::WallGetChannelProperty(CUBE_WALL& wall, CUBE_POSITION unit,
                                                    CUBE_CHANNEL_PROPERTY_INFO& info) {
  // Works from the wall alone, without the library, and so leaves a pending registration as it is.
  return ::WallGetChannelProperty(wall, unit, info);
}

RESULT_PAIR CCubeWallEngine::WallGetResolutionInfo(CUBE_POSITION unit, SIGNAL_RESOLUTION_INFO& info, CUBE_WALL& wall,
                                                   bool libraryFlag, std::int32_t inputType) {
  RegisterIfPending(wall);
  return ::WallGetResolutionInfo(LibraryChannelContext(library_), unit, info, wall, libraryFlag, inputType);
}

RESULT_PAIR CCubeWallEngine::GetCubeOperationTree(const std::string& unit, std::string& tree) {
  // A named local, so that it outlives the temporary operations object that uses it. No wall is
  // passed in: the unit is looked up by name through the wall table, and no pending registration
  // is tried here.
  CLibraryKeyExchange exchange(library_);
  return CUnitKeyOperations(exchange, library_.ModelTable())
      .GetCubeOperationTree(library_.Walls(), library_.ConfigFolder(), library_.ParamTable(), unit, tree);
}

RESULT_PAIR CCubeWallEngine::QueryUnitValues(const std::string& unit, RESULT_LIST& results, CUBE_WALL& wall,
                                             std::vector<CUBE_INFO_REQUEST>& requests) {
  // Comes before the exchange is created, so the registration attempt is over by the time keys are
  // asked for.
  RegisterIfPending(wall);
  CLibraryKeyExchange exchange(library_);
  return CUnitKeyOperations(exchange, library_.ModelTable()).QueryUnitValues(unit, results, wall, requests);
}

RESULT_PAIR CCubeWallEngine::ApplyUnitOptions(const std::string& unit, CUBE_WALL& wall,
                                              const CUBE_TEXT_PAIR_LIST& options, RESULT_LIST& results) {
  RegisterIfPending(wall);
  CLibraryKeyExchange exchange(library_);
  return CUnitKeyOperations(exchange, library_.ModelTable()).ApplyUnitOptions(unit, wall, options, results);
}

RESULT_PAIR CCubeWallEngine::WallSwitchInner(CUBE_POSITION unit, CUBE_WALL& wall, std::int32_t source,
                                             std::int32_t window, std::int32_t inputKind, RESULT_ITEM& item) {
  RegisterIfPending(wall);
  return ::WallSwitchInner(library_, unit, wall, source, window, inputKind, item);
}

RESULT_PAIR CCubeWallEngine::WallSwitchLoop(CUBE_POSITION unit, CUBE_WALL& wall, std::int32_t windowId,
                                            std::int32_t source, RESULT_ITEM& item) {
  RegisterIfPending(wall);
  return ::WallSwitchLoop(library_, unit, wall, windowId, source, item);
}

// Both release calls take neither the library nor a result item: the outcome is the returned pair
// alone, and a pending registration is left as it is.
RESULT_PAIR CCubeWallEngine::WallReleaseInner(std::int32_t windowId, CUBE_WALL& wall, CUBE_POSITION unit) {
  return ::WallReleaseInner(windowId, wall, unit);
}

RESULT_PAIR CCubeWallEngine::WallReleaseLoop(std::int32_t windowId, CUBE_WALL& wall, CUBE_POSITION unit) {
  return ::WallReleaseLoop(windowId, wall, unit);
}

RESULT_PAIR CCubeWallEngine::WallWinImageOperate(RESULT_ITEM& item, CUBE_WALL& wall, std::int32_t windowId,
                                                 const CUBE_POSITION_LIST& units, const std::string& operation) {
  RegisterIfPending(wall);
  return ::WallWinImageOperate(library_, item, wall, windowId, units, operation);
}

RESULT_PAIR CCubeWallEngine::WallSetQEBLoopConfiguration(CUBE_WALL& wall, const CUBE_LOOP_CONFIG& config,
                                                         RESULT_LIST& nested) {
  // The loop configuration concerns the whole wall, so one registration attempt here serves the
  // units it covers; their results go into the caller's nested list.
  RegisterIfPending(wall);
  return ::WallSetQEBLoopConfiguration(library_, wall, config, nested);
}

// The host is created in shared ownership so that it can last beyond this call, as a running
// worker needs. It refers to the library, which must therefore outlive the worker.
void CCubeWallEngine::StartScreenProtectWorker(CUBE_WALL& wall) {
  ::StartScreenProtectWorker(std::make_shared<CLibraryScreenProtectHost>(library_), wall);
}

// Adding and removing walls call this with the wall's own lock held, the lock that guards the
// worker pointer.
void CCubeWallEngine::StopScreenProtectWorker(CUBE_WALL& wall) { ::StopScreenProtectWorker(wall); }

void CCubeWallEngine::ApplyShowModeToWall(CUBE_WALL& wall, const std::string& showModeId) {
  // A host on the stack is enough, because it is needed only until the show mode has been applied.
  CLibraryScreenProtectHost host(library_);
  ::ApplyShowModeToWall(host, wall, showModeId);
}
