// The library's entry points: each checks its arguments, looks the wall or unit up, reports into the
// caller's result item and hands the work to the wall engine or the library state. No exception leaves an
// entry.
#include <exception>

#include "platform/debug_output.h"
#include "unitlib/cube_library.h"
#include "unitproto/cube_results.h"
#include "unitlib/cube_sdk_funcs.h"

namespace {

// Typed as RESULT_PAIR, the type the engine calls yield, because a lambda with several return
// statements must deduce the same type from each.
constexpr RESULT_PAIR kUnknownWall = CubeResult(cube_code::kUnknownWall);
constexpr RESULT_PAIR kUnknownUnit = CubeResult(cube_code::kUnknownUnit);

CCubeLibrary& Library() { return CCubeLibrary::Instance(); }
// Fetched afresh at each call, so an engine installed through SetWallEngine serves the next entry
// without further steps.
ICubeWallEngine& Engine() { return Library().Engine(); }
// Gives an empty pointer for an unregistered name; the entries below turn that into kUnknownWall
// before they touch the engine.
CUBE_WALL_PTR FindWall(const std::string& name) { return Library().Walls().Find(name); }

// Runs an entry's work; a failure that escapes as an exception becomes a result.
template <class Work>
RESULT_PAIR Guarded(const char* entry, Work&& work) noexcept {
  // Entries pass __func__ from their own body, not from inside the lambda, where it would name the
  // lambda's call operator. The function is noexcept, so an exception thrown by a handler itself
  // would end the process; keep the handlers small.
  try {
    return work();
  } catch (const std::exception& error) {
    platform::DebugOutput(std::string("display-unit library: ") + entry + " failed: " + error.what() + "\n");
  } catch (...) {
    platform::DebugOutput(std::string("display-unit library: ") + entry + " failed\n");
  }
  // Reached only after a caught exception. Whatever the work changed before it threw stays
  // changed, so kProtocolFailed does not mean that nothing happened.
  return CubeResult(cube_code::kProtocolFailed);
}
// Stores the outcome in the item after the work has ended, replacing any value the engine put in
// item.result. The item and the return value therefore agree, also after an exception.
template <class Work>
RESULT_PAIR Guarded(const char* entry, RESULT_ITEM& item, Work&& work) noexcept {
  const RESULT_PAIR result = Guarded(entry, work);
  item.result = result;
  return result;
}

// Sets only the name and the target type; target, children and result keep what the caller or the
// engine put there.
void Tag(RESULT_ITEM& item, const char* operation) {
  item.name = operation;
  item.targettype = cube_module::kUnitResourceType;
}

RESULT_PAIR CubeSdkInit(const std::vector<std::string>& addresses) {
  // Init itself returns only kCubeOk, so any other code from this entry means that an exception
  // was caught during the start.
  return Guarded(__func__, [&] { return Library().Init(addresses); });
}

RESULT_PAIR CubeSdkUninit() {
  return Guarded(__func__, [] { return Library().Uninit(); });
}

RESULT_PAIR BeginWallBatch(const std::string& wall, bool force) {
  return Guarded(__func__, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    return found ? Engine().BeginWallBatch(*found, force) : kUnknownWall;
  });
}

// "final" is an ordinary parameter name here, since C++ gives the word a special meaning only in
// class and virtual function declarations. For an unknown wall the caller's units are left as
// passed.
RESULT_PAIR EndWallBatch(const std::string& wall, bool final, CUBE_POSITION_SET& units) {
  return Guarded(__func__, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    return found ? Engine().EndWallBatch(*found, final, units) : kUnknownWall;
  });
}

RESULT_PAIR QueryHestraService() {
  return Guarded(__func__, [] {
    // The link belongs to the state guarded by the wall-table lock. Holding it through the query
    // keeps ReleaseAllConnections from destroying the link during the call, but entries that need
    // the table lock wait meanwhile.
    std::lock_guard lock(Library().Walls().Lock());
    IHestraLink* link = Library().HestraLink();
    return link ? link->QueryService() : CubeResult(cube_code::kNoServiceLink);
  });
}

RESULT_PAIR GetHestraSystemName(std::uint32_t systemId, std::string& name) {
  return Guarded(__func__, [&] {
    // Held for the same reason as in QueryHestraService. Without a link the caller's name is not
    // written.
    std::lock_guard lock(Library().Walls().Lock());
    IHestraLink* link = Library().HestraLink();
    return link ? link->GetSystemName(systemId, name) : CubeResult(cube_code::kNoServiceLink);
  });
}

RESULT_PAIR EnumCubeModels(CUBE_MODEL_REFS& models) {
  return Guarded(__func__, [&] {
    // Rows are appended to what the list already holds. The pointers refer to the library's own
    // table, which Init builds again, so a host should fetch them anew after a restart.
    for (const auto& row : Library().ModelTable()) models.push_back(&row.second);
    return kCubeOk;
  });
}

RESULT_PAIR AddCubeWall(const std::string& wall, std::int32_t rows, std::int32_t columns,
                        const std::vector<CUBE_ENTRY>& entries, CUBE_POSITION syncCell) {
  return Guarded(__func__, [&] {
    // Not the wall-table lock: the engine takes it only while the table changes.
    std::lock_guard lock(Library().RegistrationLock());
    return Engine().AddCubeWall(wall, rows, columns, entries, syncCell);
  });
}

RESULT_PAIR RemoveCubeWall(const std::string& wall) {
  return Guarded(__func__, [&] {
    // Taken before the wall-table lock, the same order as in Init and Uninit; the reverse order
    // could deadlock against a start or stop on another thread.
    std::lock_guard registration(Library().RegistrationLock());
    std::lock_guard lock(Library().Walls().Lock());
    // Nothing is read back from the engine, so removing a name that is not registered also ends in
    // kCubeOk unless an exception is thrown.
    Engine().RemoveCubeWall(wall);
    return kCubeOk;
  });
}

RESULT_PAIR GetCubeChannelProperty(const std::string& wall, CUBE_POSITION unit, CUBE_CHANNEL_PROPERTY_INFO& info) {
  return Guarded(__func__, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    return found ? Engine().WallGetChannelProperty(*found, unit, info) : kUnknownWall;
  });
}

RESULT_PAIR SetWndPosition(const std::string& wall, CUBE_OPEN_WND_PARAM& param, RESULT_ITEM& result) {
  Tag(result, "SetWndPosition");
  return Guarded(__func__, result, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    if (!found) return kUnknownWall;
    // The engine works on this copy, and its covered units are the keys of unitInputs: inputs for
    // three different cells give those three cells. Only the window id and the rectangle go back
    // to the caller; other changes to the copy are dropped.
    CUBE_OPEN_WND_PARAM_SDK copy(param);
    for (const auto& entry : param.unitInputs) copy.coveredUnits.insert(entry.first);
    const RESULT_PAIR outcome = Engine().WallSetWndPosition(result, copy, *found, copy.rect);
    // Copied back whatever the outcome, so a failed call can still change param. After an
    // exception these lines are skipped and param stays as passed.
    param.windowId = copy.windowId;
    param.rect = copy.rect;
    return outcome;
  });
}

RESULT_PAIR MoveLspWnd(const std::string& wall, CUBE_MOVE_WND_PARAM& param, RESULT_ITEM& result) {
  Tag(result, "MoveLspWnd");
  return Guarded(__func__, result, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    if (!found) return kUnknownWall;
    WND_RECT applied;
    const RESULT_PAIR outcome = Engine().WallMoveLspWnd(*found, param, applied, result);
    // Done on failure too, and applied starts out default-constructed, not as a copy of
    // param.rect. An engine must therefore fill applied on every path, or the caller loses the
    // rectangle it passed in.
    param.rect = applied;
    return outcome;
  });
}

RESULT_PAIR CloseLspWnd(const std::string& wall, std::int32_t windowId, const CUBE_POSITION_LIST& units,
                        RESULT_ITEM& result) {
  Tag(result, "CloseLspWnd");
  return Guarded(__func__, result, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    return found ? Engine().WallCloseLspWnd(*found, windowId, units, result, false) : kUnknownWall;
  });
}

RESULT_PAIR CloseAllLspWnd(const std::string& wall, RESULT_ITEM& result) {
  // Carries the same item name as closing a single window, so a host cannot tell the two apart by
  // result.name. The debug text still uses this entry's own name.
  Tag(result, "CloseLspWnd");
  return Guarded(__func__, result, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    return found ? Engine().WallCloseAllLspWnd(*found, result) : kUnknownWall;
  });
}

// The two reading entries differ only in what they ask for.
RESULT_PAIR ReadChannelParam(const char* entry, const std::string& wall, CUBE_POSITION unit, std::int32_t channel,
                             int propertyFlag, CUBE_TEXT_PAIR_LIST& values, std::string& propertyText,
                             RESULT_ITEM& result) {
  // Both entries report under this one name; the entry argument serves only the debug text written
  // when an exception is caught.
  Tag(result, "GetChannelParam");
  return Guarded(entry, result, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    if (!found) return kUnknownWall;
    std::string detail;
    const RESULT_PAIR outcome =
        Engine().WallGetChannelParam(*found, unit, channel, propertyFlag, detail, values, propertyText);
    // Reached only when the engine returned, with success or failure. For an unknown wall or after
    // an exception the caller's target stays unchanged.
    result.target = detail;
    return outcome;
  });
}

RESULT_PAIR GetChannelParamEx(const std::string& wall, CUBE_POSITION unit, std::int32_t channel,
                              std::string& propertyText, RESULT_ITEM& result) {
  // Property flag 1 asks for the property text; the value list is needed only to satisfy the
  // shared call and is dropped.
  CUBE_TEXT_PAIR_LIST unused;
  return ReadChannelParam(__func__, wall, unit, channel, 1, unused, propertyText, result);
}

RESULT_PAIR GetChannelParam(const std::string& wall, CUBE_POSITION unit, std::int32_t channel,
                            CUBE_TEXT_PAIR_LIST& values, RESULT_ITEM& result) {
  // The counterpart of GetChannelParamEx: flag 0, with the value list returned and the property
  // text dropped.
  std::string unused;
  return ReadChannelParam(__func__, wall, unit, channel, 0, values, unused, result);
}

RESULT_PAIR SetChannelParam(const std::string& wall, CUBE_POSITION unit, std::int32_t channel,
                            const CUBE_TEXT_PAIR_LIST& params, RESULT_ITEM& result) {
  const CUBE_WALL_PTR found = FindWall(wall);
  std::string detail;
  const RESULT_PAIR outcome = Guarded(__func__, [&] {
    return found ? Engine().WallSetChannelParam(unit, params, *found, channel, detail) : kUnknownWall;
  });
  // The engine runs first; the item is written afterwards.
  Tag(result, "SetChannelParam");
  result.result = outcome;
  // Unlike in ReadChannelParam, this also runs when the engine threw; target then receives
  // whatever detail held at that moment. Only an unknown wall leaves target alone.
  if (found) result.target = detail;
  return outcome;
}

RESULT_PAIR LoadChannelParam(const std::string& wall, CUBE_POSITION unit, std::int32_t channel,
                             const CUBE_TEXT_PAIR_LIST& params, RESULT_ITEM& result) {
  Tag(result, "LoadChannelParam");
  return Guarded(__func__, result, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    // The engine gets the item and may fill it, but Guarded writes item.result last.
    return found ? Engine().WallLoadChannelParam(params, unit, *found, channel, result) : kUnknownWall;
  });
}

RESULT_PAIR EnumCubeParamNames(const std::string& wall, std::int32_t, std::int32_t, std::vector<std::string>& names) {
  return Guarded(__func__, [&] {
    // The wall only has to exist: the names come from the library-wide table, so they are the same
    // for every wall. They are appended to the caller's list.
    if (!FindWall(wall)) return kUnknownWall;
    for (const auto& row : Library().ParamTable()) names.push_back(row.first);
    return kCubeOk;
  });
}

RESULT_PAIR GetCubeOperationTree(const std::string& unit, std::int32_t, std::string& tree) {
  return Guarded(__func__, [&] {
    // The unit is looked up by its own name, without a wall. The test stops an unknown name before
    // the engine is asked, and tree is then left untouched.
    if (!Library().Walls().FindUnit(unit)) return kUnknownUnit;
    return Engine().GetCubeOperationTree(unit, tree);
  });
}

RESULT_PAIR ExecCubeOperation(const std::string& wall, const std::string& unit,
                              std::vector<CUBE_INFO_REQUEST>& requests, RESULT_LIST& results) {
  return Guarded(__func__, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    // Only the wall is checked here. The unit name goes on as given, so an unknown unit is left to
    // the engine, unlike in GetCubeOperationTree.
    return found ? Engine().QueryUnitValues(unit, results, *found, requests) : kUnknownWall;
  });
}

RESULT_PAIR SetUnitOptions(const std::string& wall, const std::string& unit, const CUBE_TEXT_PAIR_LIST& options,
                           RESULT_LIST& results) {
  return Guarded(__func__, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    return found ? Engine().ApplyUnitOptions(unit, *found, options, results) : kUnknownWall;
  });
}

RESULT_PAIR SwitchInner(const std::string& wall, CUBE_POSITION unit, std::int32_t source, std::int32_t window,
                        std::int32_t inputKind, RESULT_ITEM& result) {
  Tag(result, "SwitchInner");
  return Guarded(__func__, result, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    // Source comes before window here, while SwitchLoop takes the window id before the source.
    // These are all std::int32_t, so the compiler would not notice a swap.
    return found ? Engine().WallSwitchInner(unit, *found, source, window, inputKind, result) : kUnknownWall;
  });
}

RESULT_PAIR SwitchLoop(const std::string& wall, CUBE_POSITION unit, std::int32_t windowId, std::int32_t source,
                       RESULT_ITEM& result) {
  // The engine names the item; an unknown wall leaves the caller's name.
  result.targettype = cube_module::kUnitResourceType;
  return Guarded(__func__, result, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    return found ? Engine().WallSwitchLoop(unit, *found, windowId, source, result) : kUnknownWall;
  });
}

// The release entries run the engine first and name the item afterwards.
template <class Release>
RESULT_PAIR ReleaseEntry(const char* operation, const std::string& wall, RESULT_ITEM& result, Release&& release) {
  // The operation text serves as both the debug name and the item name. The release callable never
  // sees the item, so it has to pass its outcome back through the return value.
  const RESULT_PAIR outcome = Guarded(operation, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    return found ? release(*found) : kUnknownWall;
  });
  // Also runs for an unknown wall or after an exception, so the item is named in every case,
  // unlike in SwitchLoop.
  Tag(result, operation);
  result.result = outcome;
  return outcome;
}

RESULT_PAIR ReleaseInner(const std::string& wall, CUBE_POSITION unit, std::int32_t windowId, std::int32_t,
                         RESULT_ITEM& result) {
  return ReleaseEntry("ReleaseInner", wall, result,
                      [&](CUBE_WALL& found) { return Engine().WallReleaseInner(windowId, found, unit); });
}

RESULT_PAIR ReleaseLoop(const std::string& wall, CUBE_POSITION unit, std::int32_t windowId, std::int32_t,
                        RESULT_ITEM& result) {
  return ReleaseEntry("ReleaseLoop", wall, result,
                      [&](CUBE_WALL& found) { return Engine().WallReleaseLoop(windowId, found, unit); });
}

RESULT_PAIR RegisterHostCallbacks(HostEventRoutine event, HostNotifyRoutine notify) {
  // Needs no started library: Init and Uninit leave the host routines alone, so they may be set
  // before the first start and survive a restart. A null routine brings back the one that ignores
  // its call.
  Library().SetHostCallbacks(event, notify);
  return kCubeOk;
}

RESULT_PAIR WinImageOperate(const std::string& wall, std::int32_t windowId, const CUBE_POSITION_LIST& units,
                            const std::string& operation, RESULT_ITEM& result) {
  // The item is named after the caller's operation text instead of a fixed name, which is why Tag
  // is not used.
  result.name = operation;
  result.targettype = cube_module::kUnitResourceType;
  return Guarded(__func__, result, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    return found ? Engine().WallWinImageOperate(result, *found, windowId, units, operation) : kUnknownWall;
  });
}

RESULT_PAIR SetQEBLoopConfiguration(const std::string& wall, const CUBE_LOOP_CONFIG& config, RESULT_ITEM& result) {
  const RESULT_PAIR outcome = Guarded(__func__, [&] {
    const CUBE_WALL_PTR found = FindWall(wall);
    // The engine is given only the children list; the outer item's name, target type and result
    // are written below, once it is done.
    return found ? Engine().WallSetQEBLoopConfiguration(*found, config, result.children) : kUnknownWall;
  });
  Tag(result, "SetQEBLoopConfiguration");
  result.result = outcome;
  return outcome;
}

RESULT_PAIR SetSignal(const std::string& wall, CUBE_POSITION, std::uint8_t, std::uint8_t, CUBE_SETSIGNAL_PARAM,
                      RESULT_ITEM& result) {
  Tag(result, "SetSignal");
  // The outcome depends on the wall alone: kCubeOk says that it is registered and nothing about
  // the unit or the signal values.
  return Guarded(__func__, result, [&] { return FindWall(wall) ? kCubeOk : kUnknownWall; });
}

RESULT_PAIR GetCubeResolutionInfo(const std::string& unit, bool libraryFlag, std::int32_t inputType,
                                  SIGNAL_RESOLUTION_INFO& info) {
  return Guarded(__func__, [&] {
    const std::optional<UNIT_PLACE> place = Library().Walls().FindUnitPlace(unit);
    // Two failures are told apart: a unit without any place gives kUnknownUnit, while a unit whose
    // place has no wall behind it gives kUnknownWall. Testing place first is required, because
    // reading an empty optional is undefined.
    if (!place) return kUnknownUnit;
    if (!place->wall) return kUnknownWall;
    return Engine().WallGetResolutionInfo(place->cell, info, *place->wall, libraryFlag, inputType);
  });
}

RESULT_PAIR GetPluginData(const std::string& key, std::string& data) {
  return Guarded(__func__, [&] { return Library().GetPluginData(key, data); });
}

RESULT_PAIR SetPluginData(const std::string& key, const std::string& data) {
  return Guarded(__func__, [&] { return Library().SetPluginData(key, data); });
}

}  // namespace

// The entries have internal linkage, so other source files reach them through this table, returned
// by value. Fields are assigned by name, so the order here does not affect which entry a field
// gets. Counted from 0, it matches the slot numbers in the library header: CubeSdkInit is 0,
// GetPluginData 31 and SetPluginData 32.
CUBE_SDK_FUNCS CubeSdkEntryPoints() {
  CUBE_SDK_FUNCS table;
  table.CubeSdkInit = CubeSdkInit;
  table.CubeSdkUninit = CubeSdkUninit;
  table.BeginWallBatch = BeginWallBatch;
  table.EndWallBatch = EndWallBatch;
  table.QueryHestraService = QueryHestraService;
  table.GetHestraSystemName = GetHestraSystemName;
  table.EnumCubeModels = EnumCubeModels;
  table.AddCubeWall = AddCubeWall;
  table.RemoveCubeWall = RemoveCubeWall;
  table.GetCubeChannelProperty = GetCubeChannelProperty;
  table.SetWndPosition = SetWndPosition;
  table.MoveLspWnd = MoveLspWnd;
  table.CloseLspWnd = CloseLspWnd;
  table.CloseAllLspWnd = CloseAllLspWnd;
  table.GetChannelParamEx = GetChannelParamEx;
  table.SetChannelParam = SetChannelParam;
  table.GetChannelParam = GetChannelParam;
  table.LoadChannelParam = LoadChannelParam;
  table.EnumCubeParamNames = EnumCubeParamNames;
  table.GetCubeOperationTree = GetCubeOperationTree;
  table.ExecCubeOperation = ExecCubeOperation;
  table.SetUnitOptions = SetUnitOptions;
  table.SwitchInner = SwitchInner;
  table.SwitchLoop = SwitchLoop;
  table.ReleaseInner = ReleaseInner;
  table.ReleaseLoop = ReleaseLoop;
  table.RegisterHostCallbacks = RegisterHostCallbacks;
  table.WinImageOperate = WinImageOperate;
  table.SetQEBLoopConfiguration = SetQEBLoopConfiguration;
  table.SetSignal = SetSignal;
  table.GetCubeResolutionInfo = GetCubeResolutionInfo;
  table.GetPluginData = GetPluginData;
  table.SetPluginData = SetPluginData;
  return table;
}
