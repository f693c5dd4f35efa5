// Closing windows: the operator's close commands, clearing a wall, and closing the windows of deleted
// devices. Each window leaves the list into a close scope that owns it while its devices are told to stop;
// a window whose devices failed goes back to the end of the list with its routes.
#include <algorithm>
#include <functional>
#include <set>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "core/type_codes.h"
#include "platform/text.h"
#include "server/default_options.h"
#include "wall/cube_sdk_dll.h"
#include "wall/device_controller_mgr.h"
#include "wall/multi_wall.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_device_steps.h"
#include "wall/wnd_geometry.h"
#include "wall/wnd_messages.h"
#include "wall/wnd_scope.h"

namespace {

// ClearWall uses this set both in the message it posts and to pick the windows it takes, so the
// two agree. Windows of other kinds stay on the list.
const WND_KIND_SET kClearedWndKinds{wndtype::kLsp, wndtype::kDsp, wndtype::kDnp, wndtype::kDap, wndtype::kDvp};

// A road's source counts here as well as its destination and hops, unlike in WndRoutesUseDevice,
// so a window is also found by the device its signal comes from.
bool UsesAnyDevice(const INNER_LORQ_WINDOW& window, const std::set<std::string>& devices) {
  for (const SPATH_ROAD& road : window.spathroad) {
    if (devices.count(road.src.oid) || devices.count(road.dest.oid)) return true;
    for (const SPATH_ROUTING& hop : road.routing) {
      if (devices.count(hop.oid)) return true;
    }
  }
  return false;
}

// Processor models whose windows may all be removed with one command.
bool ClearsAsWhole(const std::string& model) {
  // These two names must match the whole model text, while the families below match anywhere in
  // it: "Morvane AP 12" qualifies, "Morvane Yuvo 12" does not.
  if (platform::EqualsNoCase(model, "Morvane Wux") || platform::EqualsNoCase(model, "Morvane Yuvo")) return true;
  for (const char* family : {"Morvane TW5000", "Morvane AP", "Morvane Wux5000", "Morvane Rasmo"}) {
    if (platform::FindNoCase(model, family) != std::string::npos) return true;
  }
  return false;
}

// Marks every scope whose window ends on or passes one of the devices (sorted, without repeats) as closed by
// a clear of them: a window is marked once however many of them its roads use.
void MarkClosedBy(SCOPE_LIST& scopes, const std::vector<std::string_view>& devices) {
  // The binary search needs the sorted input. The views point into strings the caller owns, which
  // must outlive this call.
  const auto named = [&devices](const std::string& oid) {
    return std::binary_search(devices.begin(), devices.end(), std::string_view(oid));
  };
  for (auto& scope : scopes) {
    // A scope that already has a result keeps it. CloseTakenWnds reads a non-empty item list as
    // "already closed", so the item added below also spares the window its own close command.
    if (!scope->deviceItems.empty()) continue;
    const bool uses = std::any_of(scope->window->spathroad.begin(), scope->window->spathroad.end(), [&](const SPATH_ROAD& road) {
      return named(road.dest.oid) ||
             std::any_of(road.routing.begin(), road.routing.end(), [&](const SPATH_ROUTING& hop) { return named(hop.oid); });
    });
    if (uses) scope->NewItem().result = wallcode::kOk;
  }
}

}  // namespace

// Moves the matching windows out of the list into close scopes, in list order. It asks match
// exactly once per window, which SelectWndsById relies on because its match changes the id set. It
// takes no lock of its own here; CloseWnds holds the change lock around it.
void TakeUnlockedWnds(CWallWndMgr& wnds, const std::function<bool(const INNER_LORQ_WINDOW&)>& match,
                      SCOPE_LIST& scopes, WND_RESULT_LIST& lockedResults) {
  auto& windows = wnds.Windows();
  for (auto window = windows.begin(); window != windows.end();) {
    if (!match(**window)) {
      ++window;
      continue;
    }
    // The lock is checked only after the match, so just the locked windows that were asked for are
    // reported. They stay on the list.
    if (IsWndLocked(**window)) {
      WND_OPRESULT_WINDOW_STATUSTREE locked;
      locked.status = wallcode::Result(wallcode::kWndLocked);
      locked.handle = (*window)->handle;
      locked.window = ReportedBaseCopy(**window);
      lockedResults.push_back(std::move(locked));
      ++window;
      continue;
    }
    // The move leaves an empty entry behind, so it is erased at once, before anything else walks
    // the list.
    scopes.push_back(MakeCloseScope(std::move(*window)));
    window = windows.erase(window);
  }
  wnds.SyncToKIR();
}

// Looks at destinations and hops only; a window that merely has the device as its source is not
// reported.
bool WndRoutesUseDevice(const INNER_LORQ_WINDOW& window, const std::string& device) {
  for (const SPATH_ROAD& road : window.spathroad) {
    if (road.dest.oid == device) return true;
    for (const SPATH_ROUTING& hop : road.routing) {
      if (hop.oid == device) return true;
    }
  }
  return false;
}

// Returns each processor once, in the order the roads first name it: a road ending on P1 by way of
// P2, then one ending on P2, give P1, P2.
std::vector<std::string> RoadProcessors(const INNER_LORQ_WINDOW& window) {
  std::vector<std::string> names;
  const auto add = [&](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const SPATH_ROAD& road : window.spathroad) {
    if (road.dest.type == restype::kProcessor) add(road.dest.oid);
    for (const SPATH_ROUTING& hop : road.routing) {
      if (hop.type == restype::kProcessor) add(hop.oid);
    }
  }
  return names;
}

// Adds the moved displays after the road processors and skips names already there, so that
// CloseProcessorWnd sends one close per name.
std::vector<std::string> ProcessorWndNames(const INNER_LORQ_WINDOW& window) {
  std::vector<std::string> names = RoadProcessors(window);
  for (const std::string& display : window.movedDisplays) {
    if (std::find(names.begin(), names.end(), display) == names.end()) names.push_back(display);
  }
  return names;
}

// Every name that is closed gets its own result item under the same device handle. Names in
// leaveOut get neither a command nor an item.
void CloseProcessorWnd(IProcessorMgr& processors, INNER_LORQ_WINDOW_SCOPED& scope,
                       const std::set<std::string>& leaveOut) {
  for (const std::string& name : ProcessorWndNames(*scope.window)) {
    if (!leaveOut.count(name)) processors.CloseWnd(name, scope.window->devhandle, scope.NewItem());
  }
}

// The window may be gone from the scope, since RestoreFailedWnd moves it back to the list; then
// there is nothing to announce. A scope that keeps its id is not announced as closed either.
void PostWndClosedMsg(INNER_LORQ_WINDOW_SCOPED& scope, const std::string& wallOid, VMSG_LIST& messages) {
  if (scope.keepsId || !scope.window) return;
  messages.push_back(BuildCloseWndMsg(wallOid, *scope.window));
}

void CWall::FreeWndRoutes(INNER_LORQ_WINDOW& window) {
  if (!window.routesInUse) return;
  const WallServices& services = manager_.Services();
  // The finder's lock covers both count changes, so code that takes the same lock does not see the
  // counts between them.
  std::lock_guard finder(*services.finder);
  if (!services.finder->IsEnabled()) return;
  // The split outputs' processor hops count one use less while the window is open.
  if (!window.displayRoutes.empty()) services.routes->SetRoutesInUse(window.displayRoutes, nullptr, false);
  services.routes->SetRoutesInUse(window.spathroad, nullptr, true);
}

void CWall::BeginUnitBatch() {
  if (!IsOffLineDebugEnabled()) manager_.Services().cubeSdk->BeginWallBatch(GetWallId(), false);
}

// The batch's results per unit are dropped here; callers in this path judge a close by the items
// in the scopes.
void CWall::EndUnitBatch(bool replace) {
  CUBE_RESULT_MAP discarded;
  manager_.Services().cubeSdk->EndWallBatch(discarded, GetWallId(), replace);
}

// The match erases each id it finds, so the ids left over are those without a window. For ids 5, 7
// and 9, with 7 locked and 9 unknown, 5 goes into scopes, 7 is reported as kWndLocked and 9 as
// kWndNotOnWall. The set is empty on return.
void CWall::SelectWndsById(WND_ID_SET& ids, SCOPE_LIST& scopes, WND_RESULT_LIST& results) {
  TakeUnlockedWnds(wndMgr_, [&ids](const INNER_LORQ_WINDOW& window) { return ids.erase(window.handle) != 0; }, scopes,
                   results);
  for (const std::int32_t id : ids) {
    WND_OPRESULT_WINDOW_STATUSTREE missing;
    missing.status = wallcode::Result(wallcode::kWndNotOnWall);
    missing.handle = id;
    results.push_back(std::move(missing));
  }
  ids.clear();
}

// The window's kind decides who is told: the cube SDK for unit windows, each named processor for
// processor windows. Any other kind gets an error result without a device call.
void CWall::CloseWndOnDevices(INNER_LORQ_WINDOW_SCOPED& scope) {
  INNER_LORQ_WINDOW& window = *scope.window;
  const WallServices& services = manager_.Services();
  if (kUnitWndKinds.count(window.type)) {
    RESULT_ITEM& item = scope.NewItem();
    // In offline debug a unit window counts as closed without a call to the SDK.
    if (IsOffLineDebugEnabled()) {
      item.result = wallcode::kOk;
      return;
    }
    services.cubeSdk->CloseLspWnd(GetWallId(), window.devhandle, UnitsOfRoutes(window.spathroad), item);
  } else if (kProcessorWndKinds.count(window.type)) {
    CloseProcessorWnd(*services.processors, scope, {});
  } else {
    scope.NewItem().result = wallcode::Result(wallcode::kKindNotSupported);
  }
}

// The leading :: is needed: inside the class the plain name would find this member and hide the
// free function.
void CWall::ReleaseWndDeviceResources(INNER_LORQ_WINDOW_SCOPED& scope) {
  ::ReleaseWndDeviceResources(manager_.Services(), GetWallId(), scope);
}

// Undoes what scope.release lists, step by step, adding the outcomes to the scope's items.
// ExecCloseWnds calls it inside an open batch, after ReachScopeSwitching has run for all its
// scopes.
void ReleaseWndDeviceResources(const WallServices& services, const std::string& wallName,
                               INNER_LORQ_WINDOW_SCOPED& scope, bool giveBackChannels) {
  const UnitStepTarget units{*services.cubeSdk, wallName, IsOffLineDebugEnabled()};
  ReleaseInnerStep(units, scope.release.map3, scope.deviceItems);
  ReleaseLoopStep(units, scope.release.map4, scope.deviceItems);
  if (giveBackChannels) ProcessorFlagStep(*services.processors, scope.release.map1, scope.deviceItems);
  ReleaseScopeSwitching(services, scope);
  const INNER_LORQ_WINDOW& window = *scope.window;
  // The state update below concerns processor windows and kMDevice windows; other kinds are
  // finished here.
  if (!kProcessorWndKinds.count(window.type) && window.type != wndtype::kMDevice) return;
  PROC_WND_IDS processorWnds;
  // Only processors on the roads are entered, not the moved displays. Handle 12 running over P1
  // and P2 gives P1: {12} and P2: {12}.
  for (const std::string& processor : RoadProcessors(window)) processorWnds[processor].insert(window.devhandle);
  if (processorWnds.empty()) return;
  RESULT_ITEM& item = scope.NewItem();
  item.result = services.processors->SetWndsState(processorWnds, item);
}

// Moves the window out of the scope, so a second call does nothing. routesInUse is stored with it
// because FreeWndRoutes later uses that flag to decide whether there are routes to free.
void CWall::RestoreFailedWnd(INNER_LORQ_WINDOW_SCOPED& scope, bool routesInUse) {
  if (!scope.window) return;
  scope.window->routesInUse = routesInUse;
  wndMgr_.AddWnd(std::move(scope.window));
}

// Sorts the scopes into good and failed, keeping their order, and leaves the caller's list empty.
// Only the good ones lose their routes; a failed window goes back with its routes still in use.
RESULT_PAIR CWall::CommitCloseWnds(SCOPE_LIST& scopes, WND_RESULT_LIST* results, VMSG_LIST& messages,
                                   bool closedMessages) {
  SCOPE_LIST good, failed;
  for (auto& scope : scopes) (IsScopeGood(*scope) ? good : failed).push_back(std::move(scope));
  scopes.clear();
  {
    const WallServices& services = manager_.Services();
    // The lock ends with this block, before ExecCloseWnds starts its device calls.
    std::lock_guard finder(*services.finder);
    for (auto& scope : good) ReleaseScopeWndRoutes(services, *scope);
  }
  return ExecCloseWnds(good, failed, results, messages, closedMessages);
}

RESULT_PAIR CWall::ExecCloseWnds(SCOPE_LIST& good, SCOPE_LIST& failed, WND_RESULT_LIST* results,
                                 VMSG_LIST& messages, bool closedMessages) {
  const WallServices& services = manager_.Services();
  const std::string wallOid = GetWallId();
  if (!good.empty()) {
    // One batch on the units and one on the processors enclose the work for all good windows. The
    // batch code is not read afterwards; the return value depends on the failed list alone.
    BeginUnitBatch();
    RESULT_PAIR batch = wallcode::kOk;
    services.processors->BeginBatch(batch);
    ReachScopeSwitching(services, {&good});
    for (auto& scope : good) ReleaseWndDeviceResources(*scope);
    services.processors->EndBatch(batch, 0, true);
    EndUnitBatch(false);
  }

  // CloseDeviceWnds passes no result list, so its results are collected here and dropped.
  WND_RESULT_LIST dropped;
  WND_RESULT_LIST& reported = results ? *results : dropped;
  for (auto& scope : good) {
    AppendScopeResult(*scope, reported);
    if (closedMessages) PostWndClosedMsg(*scope, wallOid, messages);
  }
  for (auto& scope : failed) {
    // The result is appended first because RestoreFailedWnd then moves the window out of the
    // scope.
    AppendScopeResult(*scope, reported);
    RestoreFailedWnd(*scope, true);
  }
  // The caller's own messages, such as the clear message of ClearWall, are ahead of the closed
  // messages in this one posting.
  PostWndMsgList(*services.poster, messages);
  return failed.empty() ? wallcode::kOk : wallcode::kPartly;
}

// Empty groups, scenes and ids together mean "close everything unlocked". The windows are taken
// off the list first, then whole clears are tried, then the rest is closed singly, and finally
// CommitCloseWnds frees routes and puts failures back.
RESULT_PAIR CWall::CloseWnds(const std::set<std::string>& groups, const std::set<std::string>& scenes, WND_ID_SET ids,
                             WND_RESULT_LIST& results) {
  const auto layout = Layout();
  const std::string wallOid = layout->wall ? layout->wall->oid : std::string();
  const WndChangeLock change = LockOperationAndWnds();
  VMSG_LIST messages;
  // Decided before ids is moved away below.
  const bool clear = groups.empty() && scenes.empty() && ids.empty();
  const bool keepUnits = manager_.IsNoClearWall(wallOid);
  // This must run while the windows are still on the list: it clears devices only for kinds that
  // have no window there.
  if (clear) ClearIdleDevices(*layout, keepUnits, messages);
  SCOPE_LIST scopes;
  const bool partial = TakeWndsToClose(groups, scenes, std::move(ids), clear, scopes, results);
  // This and the unit clear below look at the windows still on the wall, so both must follow the
  // taking. A locked window that was left behind thereby prevents a whole clear of its devices.
  const std::set<std::string> wholeProcessors = ProcessorsClearedWhole(*layout, scopes);
  if (!keepUnits) ClearUnitWndsWhole(wallOid, scopes);
  CloseTakenWnds(wholeProcessors, scopes);
  const RESULT_PAIR committed = CommitCloseWnds(scopes, &results, messages, true);
  return partial ? wallcode::kPartly : committed;
}

// Tells devices to clear themselves even though the list holds no window of their kind. Kinds that
// do have windows are left to the normal close. The kinds handled here go out in a single clear
// message.
void CWall::ClearIdleDevices(const WallLayout& layout, bool keepUnits, VMSG_LIST& messages) {
  const WallServices& services = manager_.Services();
  const std::string wallOid = layout.wall ? layout.wall->oid : std::string();
  std::set<std::int32_t> kinds;
  if (CountWndsOfKinds(wndMgr_.Windows(), kUnitWndKinds) == 0 && !keepUnits) {
    RESULT_ITEM item;
    services.cubeSdk->CloseAllLspWnd(item, wallOid);
    kinds.insert(wndtype::kLsp);
  }
  if (CountWndsOfKinds(wndMgr_.Windows(), kProcessorWndKinds) == 0) {
    RESULT_PAIR batch = wallcode::kOk;
    services.processors->BeginBatch(batch);
    if (layout.wall) {
      for (const WALL_PRO_ITEM& processor : layout.wall->pro) {
        // A processor that is not free on the other walls is skipped, since clearing it would
        // remove their windows too.
        if (!IsDeviceFreeElsewhere(processor.oid, wallOid)) continue;
        RESULT_ITEM item;
        services.processors->ClearWnds(processor.oid, item);
      }
    }
    services.processors->EndBatch(batch, 0, true);
    kinds.insert(kProcessorWndKinds.begin(), kProcessorWndKinds.end());
  }
  if (!kinds.empty()) messages.push_back(BuildClearWndMsg(wallOid, std::move(kinds)));
}

// Ids go first, then groups, then scenes. A window taken by one pass is off the list, so no later
// pass takes it again. The scope list must be empty on entry, because its size after the id pass
// is read as the number of ids taken.
bool CWall::TakeWndsToClose(const std::set<std::string>& groups, const std::set<std::string>& scenes, WND_ID_SET ids,
                            bool clear, SCOPE_LIST& scopes, WND_RESULT_LIST& results) {
  // Read before SelectWndsById, which empties the set.
  const std::size_t idsAsked = ids.size();
  SelectWndsById(ids, scopes, results);
  const std::size_t takenById = scopes.size();
  const auto takeWhere = [&](const std::function<bool(const INNER_LORQ_WINDOW&)>& match) {
    TakeUnlockedWnds(wndMgr_, match, scopes, results);
  };
  if (!groups.empty()) takeWhere([&](const INNER_LORQ_WINDOW& w) { return groups.count(w.groupid) != 0; });
  if (!scenes.empty()) takeWhere([&](const INNER_LORQ_WINDOW& w) { return scenes.count(w.modeid) != 0; });
  if (clear) takeWhere([](const INNER_LORQ_WINDOW&) { return true; });
  // Only ids make the result partial: 3 asked and 2 taken gives true, while a locked window met by
  // group, scene or clear does not.
  return idsAsked != 0 && takenById != idsAsked;
}

// Collects the processors the taken windows use, then keeps those whose model can be cleared as a
// whole, that are free on other walls and that no window left on this wall uses.
std::set<std::string> CWall::ProcessorsClearedWhole(const WallLayout& layout, const SCOPE_LIST& scopes) const {
  const std::string wallOid = layout.wall ? layout.wall->oid : std::string();
  std::set<std::string> processors;
  for (const auto& scope : scopes) {
    const INNER_LORQ_WINDOW& window = *scope->window;
    const bool sized = HasSize(window.wndrect);
    for (const SPATH_ROAD& road : window.spathroad) {
      if (road.dest.type == restype::kProcessor) processors.insert(road.dest.oid);
      // Hops count only for windows with a size, and only if the processor belongs to this wall's
      // layout.
      if (!sized) continue;
      for (const SPATH_ROUTING& hop : road.routing) {
        if (hop.type == restype::kProcessor && layout.processorDevices.count(hop.oid)) processors.insert(hop.oid);
      }
    }
  }
  for (auto name = processors.begin(); name != processors.end();) {
    const bool keep = ClearsAsWhole(manager_.GetDeviceModel(restype::kProcessor, *name)) &&
                      IsDeviceFreeElsewhere(*name, wallOid) && !wndMgr_.FindWndUsingDevice(*name);
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
    name = keep ? std::next(name) : processors.erase(name);
  }
  return processors;
}

void CWall::ClearUnitWndsWhole(const std::string& wallOid, SCOPE_LIST& scopes) {
  const bool anyUnitTaken = std::any_of(scopes.begin(), scopes.end(),
                                        [](const auto& scope) { return kUnitWndKinds.count(scope->window->type); });
  // One command closes all unit windows of the wall, so it is sent only when at least one was
  // taken and none is left on the list.
  if (!anyUnitTaken || CountWndsOfKinds(wndMgr_.Windows(), kUnitWndKinds) != 0) return;
  RESULT_ITEM item;
  // On failure no scope is marked, and CloseTakenWnds then closes the windows one by one.
  if (manager_.Services().cubeSdk->CloseAllLspWnd(item, wallOid).Failed()) return;
  std::vector<std::string_view> unitWnds;
  for (const auto& scope : scopes) {
    for (const SPATH_ROAD& road : scope->window->spathroad) {
      if (road.dest.type == restype::kUnitWnd) unitWnds.push_back(road.dest.oid);
    }
  }
  // MarkClosedBy searches by halves and needs this order. Two windows on the same unit window name
  // leave one entry.
  std::sort(unitWnds.begin(), unitWnds.end());
  unitWnds.erase(std::unique(unitWnds.begin(), unitWnds.end()), unitWnds.end());
  MarkClosedBy(scopes, unitWnds);
}

// Whole processors are cleared first and their windows marked; only scopes still without a result
// then get their own close command. A failed clear marks nothing, so its windows take that second
// way.
void CWall::CloseTakenWnds(const std::set<std::string>& wholeProcessors, SCOPE_LIST& scopes) {
  if (scopes.empty()) return;
  IProcessorMgr& processors = *manager_.Services().processors;
  BeginUnitBatch();
  RESULT_PAIR batch = wallcode::kOk;
  processors.BeginBatch(batch);
  for (const std::string& processor : wholeProcessors) {
    RESULT_ITEM item;
    if (processors.ClearWnds(processor, item).Succeeded()) MarkClosedBy(scopes, {processor});
  }
  for (auto& scope : scopes) {
    if (scope->deviceItems.empty()) CloseWndOnDevices(*scope);
  }
  processors.EndBatch(batch, 0, true);
  EndUnitBatch(false);
}

// Clears the devices first and takes the windows afterwards, without checking for locked ones. It
// returns kOk even if single windows fail; their results tell. Without a wall resource nothing
// happens.
RESULT_PAIR CWall::ClearWall(WND_RESULT_LIST& results) {
  const auto wall = WallResource();
  if (!wall) return wallcode::kOk;
  const WallServices& services = manager_.Services();
  const WndChangeLock change = LockOperationAndWnds();

  RESULT_PAIR batch = wallcode::kOk;
  services.processors->BeginBatch(batch);
  for (const WALL_PRO_ITEM& processor : wall->pro) {
    if (!IsDeviceFreeElsewhere(processor.oid, wall->oid)) continue;
    RESULT_ITEM item;
    services.processors->ClearWnds(processor.oid, item);
  }
  services.processors->EndBatch(batch, 0, true);
  if (!IsOffLineDebugEnabled()) {
    RESULT_ITEM item;
    services.cubeSdk->CloseAllLspWnd(item, wall->oid);
  }

  VMSG_LIST messages;
  messages.push_back(BuildClearWndMsg(wall->oid, kClearedWndKinds));
  SCOPE_LIST scopes;
  auto& windows = wndMgr_.Windows();
  for (auto window = windows.begin(); window != windows.end();) {
    if (kClearedWndKinds.count((*window)->type)) {
      // These scopes get no close command of their own, as the devices were cleared above.
      scopes.push_back(MakeCloseScope(std::move(*window)));
      window = windows.erase(window);
    } else {
      ++window;
    }
  }
  wndMgr_.SyncToKIR();
  // No closed message per window: the clear message already names these kinds.
  CommitCloseWnds(scopes, &results, messages, false);
  return wallcode::kOk;
}

namespace {

// Null entries are skipped, and a device listed twice gives one name.
std::set<std::string> DeviceNames(const LORQ_RESOURCE_LIST& devices) {
  std::set<std::string> names;
  for (const auto& device : devices) {
    if (device) names.insert(device->oid);
  }
  return names;
}

}  // namespace

// Only reads, so a shared lock on the list is enough and the windows stay where they are. It picks
// windows by the same test as CloseDeviceWnds.
void CWall::CollectDeviceWndMatrices(const LORQ_RESOURCE_LIST& devices, DEVICE_SWITCH_MAP& out) {
  const std::set<std::string> names = DeviceNames(devices);
  if (names.empty()) return;
  std::shared_lock list(wndMgr_);
  for (const auto& window : wndMgr_.Windows()) {
    if (UsesAnyDevice(*window, names)) AddRoadMatrices(window->spathroad, out);
  }
}

// Takes locked windows too and sends no close commands for them; the scopes go straight to
// CommitCloseWnds, which frees routes and device resources.
void CWall::CloseDeviceWnds(const LORQ_RESOURCE_LIST& devices) {
  const std::set<std::string> names = DeviceNames(devices);
  if (names.empty()) return;
  // The list stays locked until failed windows are back on it.
  const WndChangeLock change = LockOperationAndWnds();
  SCOPE_LIST scopes;
  auto& windows = wndMgr_.Windows();
  for (auto window = windows.begin(); window != windows.end();) {
    if (UsesAnyDevice(**window, names)) {
      scopes.push_back(MakeCloseScope(std::move(*window)));
      window = windows.erase(window);
    } else {
      ++window;
    }
  }
  // With no window affected, neither the sync nor any device batch is started.
  if (scopes.empty()) return;
  wndMgr_.SyncToKIR();
  VMSG_LIST messages;
  // There is no caller to receive results, but each closed window is still announced.
  CommitCloseWnds(scopes, nullptr, messages, true);
}
