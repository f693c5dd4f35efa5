// Moving windows: each window leaves the list into a move scope, gets routes to its new place while its old
// ones stay reserved, and is repositioned on its devices; when every device answered well the new place is
// kept, else every window goes back to where it was, on the devices and in the routes.
#include <algorithm>

#include "core/type_codes.h"
#include "server/default_options.h"
#include "server/local_admin_user.h"
#include "platform/text.h"
#include "wall/cube_sdk_dll.h"
#include "wall/device_controller_mgr.h"
#include "wall/multi_wall.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/wall_clock.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_device_steps.h"
#include "wall/wnd_messages.h"
#include "wall/wnd_move_scope.h"
#include "wall/wnd_preemption.h"

namespace {

using MOVE_SCOPE_PTR = std::unique_ptr<MOVE_LORQ_WINDOW_SCOPED>;
using MOVE_SCOPE_LIST = std::vector<MOVE_SCOPE_PTR>;

bool MoveRectHasSize(const WND_RECT& rect) { return rect.width != 0 && rect.height != 0; }

// The part of an OID after its first "|", or the whole OID.
std::string NamePart(const std::string& oid) {
  const auto bar = oid.find('|');
  return bar == std::string::npos ? oid : oid.substr(bar + 1);
}

// Fits the rectangle into the area of the wall's processor block that the window's first road ends on.
// False when the wall lists no such processor or its area is empty.
bool FitIntoProcessorArea(const WALL_RESOURCE& wall, const SPATH_ROAD& road, WND_RECT& rect) {
  const std::string processor = NamePart(road.dest.oid);
  const auto item = std::find_if(wall.pro.begin(), wall.pro.end(), [&](const WALL_PRO_ITEM& entry) {
    return platform::EqualsNoCase(entry.oid, processor);
  });
  if (item == wall.pro.end()) return false;
  const std::int64_t left = std::int64_t{item->beginindex.x} * wall.unitwidth;
  const std::int64_t top = std::int64_t{item->beginindex.y} * wall.unitheight;
  const std::int64_t right = (std::int64_t{item->endindex.x} + 1) * wall.unitwidth;
  const std::int64_t bottom = (std::int64_t{item->endindex.y} + 1) * wall.unitheight;
  if (right <= left || bottom <= top) return false;
  const std::int64_t width = std::min<std::int64_t>(rect.width, right - left);
  const std::int64_t height = std::min<std::int64_t>(rect.height, bottom - top);
  const std::int64_t x = std::clamp<std::int64_t>(rect.left, left, right - width);
  const std::int64_t y = std::clamp<std::int64_t>(rect.top, top, bottom - height);
  rect = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(width),
          static_cast<std::int32_t>(height)};
  return true;
}

}  // namespace

RESULT_PAIR CWall::MoveWndsFromView(WND_RESULT_LIST& results, const std::vector<WND_MOVE_TARGET>& moves,
                                    const INNER_ONLINE_USER_RESOURCE* user) {
  const WndChangeLock change = LockWndsForChange();
  const WallServices& services = manager_.Services();
  std::lock_guard finder(*services.finder);
  const auto layout = Layout();
  auto& windows = wndMgr_.Windows();
  const auto onList = [&](std::int32_t id) {
    return std::find_if(windows.begin(), windows.end(), [&](const auto& window) { return window->handle == id; });
  };

  // 1. A locked or unknown window refuses the whole move; nothing is taken off the list.
  bool refused = false;
  for (const WND_MOVE_TARGET& move : moves) {
    const auto found = onList(move.handle);
    if (found == windows.end()) {
      INNER_CREATE_WND_PARAM missing;
      missing.handle = move.handle;
      AppendWndStatusResult(missing, wallcode::Result(wallcode::kWndNotOnWall), results);
      refused = true;
    } else if ((*found)->style != wndstyle::kNone && ((*found)->style & wndstyle::kLocked)) {
      AppendWndStatusResultOfWnd(**found, wallcode::Result(wallcode::kWndLocked), results);
      refused = true;
    }
  }
  if (refused) {
    for (const WND_MOVE_TARGET& move : moves) {
      const auto found = onList(move.handle);
      if (found == windows.end() || ((*found)->style != wndstyle::kNone && ((*found)->style & wndstyle::kLocked))) {
        continue;
      }
      AppendWndStatusResultOfWnd(**found, wallcode::Result(wallcode::kOperationRefused), results);
    }
    return wallcode::Result(wallcode::kOperationRefused);
  }

  // 2. Classify: windows that keep their routes, windows that need routes to their new place.
  const DeviceModelLookup model = [this](std::int32_t type, const std::string& oid) {
    return manager_.GetDeviceModel(type, oid);
  };
  MOVE_SCOPE_LIST routeWork, processorMoves, unitMoves;
  for (const WND_MOVE_TARGET& move : moves) {
    const auto found = onList(move.handle);
    if (found == windows.end()) continue;  // named twice
    INNER_LORQ_WINDOW& window = **found;
    if (window.spathroad.empty()) {
      AppendWndStatusResultOfWnd(window, wallcode::Result(wallcode::kWndWithoutRoutes), results);
      continue;
    }
    WND_RECT rect = move.wndrect;
    const bool keepsRoutes = (window.type == wndtype::kDap && !IsMultiAppSignal(window.spathroad)) ||
                             (window.type == wndtype::kDvp && window.spathroad.front().src.oid.empty());
    if (keepsRoutes) {
      if (!layout->wall || !FitIntoProcessorArea(*layout->wall, window.spathroad.front(), rect)) {
        AppendWndStatusResultOfWnd(window, wallcode::Result(wallcode::kPlacementRefused), results);
        continue;
      }
      auto scope = std::make_unique<MOVE_LORQ_WINDOW_SCOPED>(rect);
      scope->oldRoads = window.spathroad;
      scope->oldDisplayRoutes = window.displayRoutes;
      scope->oldRoutesInUse = window.routesInUse;
      scope->status->status = wallcode::kOk;
      scope->status->handle = window.handle;
      scope->status->window = ReportedBaseCopy(window);
      scope->window = std::move(*found);
      windows.erase(found);
      processorMoves.push_back(std::move(scope));
      continue;
    }
    std::set<std::string> covered;
    const bool app = window.type == wndtype::kDap && IsMultiAppSignal(window.spathroad);
    ClampWndRect(rect);
    if (PlaceWnd(app, window.type, rect, covered).Failed()) {
      AppendWndStatusResultOfWnd(window, wallcode::Result(wallcode::kPlacementRefused), results);
      continue;
    }
    auto scope = std::make_unique<MOVE_LORQ_WINDOW_SCOPED>(rect);
    scope->targets = covered;
    std::unique_ptr<INNER_LORQ_WINDOW> taken = std::move(*found);
    const RESULT_PAIR prepared = PrepareMoveScope(model, *scope, taken, kProcessorWndKinds.count(taken->type) != 0);
    if (prepared.Failed()) {
      *found = std::move(taken);
      AppendWndStatusResultOfWnd(**found, prepared, results);
      continue;
    }
    windows.erase(found);
    routeWork.push_back(std::move(scope));
  }
  if (routeWork.empty() && processorMoves.empty()) {
    wndMgr_.SyncToKIR();
    return wallcode::kPartly;
  }

  // 3. Routes to the new places; the old ones stay reserved until the move is kept or undone.
  const auto routeMoves = [&](SPATH_ROAD_LIST& routed) {
    for (auto scope = routeWork.begin(); scope != routeWork.end();) {
      MOVE_LORQ_WINDOW_SCOPED& moved = **scope;
      const bool processorWnd = kProcessorWndKinds.count(moved.window->type) != 0;
      FreeMovedWndRoutes(services, moved);
      SPATH_ROAD_LIST found;
      RESULT_PAIR searched = wallcode::kOk;
      if (!moved.targets.empty()) {
        SPATH_TARGET_LIST targets;
        for (const MOVE_SWITCH_POINT& point : moved.switchPoints) targets.push_back({point.device, point.port, false, point.type});
        searched = services.finder->IsEnabled()
                       ? services.finder->FindRoutes(targets, found, moved.targets, moved.window->enablemark)
                       : wallcode::Result(wallcode::kFinderDisabled);
        if (searched.Succeeded()) RebuildMovedRoutes(moved, found);
      } else {
        found = moved.keptRoads.empty() ? moved.oldRoads : moved.keptRoads;
      }
      if (searched.Failed()) {
        moved.failures.push_back(searched);
        ++scope;
        continue;
      }
      routed.insert(routed.end(), found.begin(), found.end());
      ReserveMovedRoutes(services, *layout, moved, std::move(found), processorWnd);
      ReconcileMoveScope(moved);
      (processorWnd ? processorMoves : unitMoves).push_back(std::move(*scope));
      scope = routeWork.erase(scope);
    }
    return !routeWork.empty();
  };
  SPATH_ROAD_LIST routed;
  routeMoves(routed);

  // 4. Windows in the way of the moves still without a route make room, as for opening.
  MoveLists lists;
  if (!routeWork.empty() && manager_.Options().Preemptive()) {
    const bool outranked = PreemptForMoves(user ? user : LocalAdminUser().get(), routeMoves, lists.closed);
    if (outranked) {
      for (auto& scope : routeWork) scope->failures.push_back(wallcode::Result(wallcode::kOwnerOutranks));
    }
  }

  // 5. One window without a route undoes the whole move.
  if (!routeWork.empty()) {
    for (auto& scope : routeWork) {
      RollbackMoveScopeRoutes(services, *scope);
      scope->status->status = scope->failures.empty() ? wallcode::Result(wallcode::kNoRouteOrPlace) : scope->failures.back();
      AppendScopeResult(*scope, results);
      wndMgr_.AddWnd(std::move(scope->window));
    }
    for (MOVE_SCOPE_LIST* list : {&processorMoves, &unitMoves}) {
      for (auto& scope : *list) {
        RollbackMoveScopeRoutes(services, *scope);
        scope->status->status = wallcode::Result(wallcode::kOperationRefused);
        AppendScopeResult(*scope, results);
        wndMgr_.AddWnd(std::move(scope->window));
      }
    }
    wndMgr_.SyncToKIR();
    return wallcode::Result(wallcode::kOperationRefused);
  }

  for (auto& scope : processorMoves) lists.processorMoves.push_back(std::move(scope));
  for (auto& scope : unitMoves) lists.unitMoves.push_back(std::move(scope));
  return ExecMoveWnds(lists, results);
}

bool CWall::PreemptForMoves(const INNER_ONLINE_USER_RESOURCE* user, const std::function<bool(SPATH_ROAD_LIST&)>& retry,
                            SCOPE_LIST& closed) {
  SPATH_ROAD_LIST routed;
  bool lacking = true;
  const PreemptionSteps steps{[&] { return lacking = retry(routed); },
                              [&] { return lacking ? SPATH_ROAD_LIST() : routed; }};
  PreemptionRules rules;
  rules.skipLocked = true;
  return PreemptWndsForRoutes(manager_.Services(), wndMgr_, user, rules, lacking, steps, closed);
}

RESULT_PAIR CWall::ExecMoveWnds(MoveLists& lists, WND_RESULT_LIST& results) {
  const std::string wallOid = GetWallId();
  const StyleTarget styles = MakeStyleTarget(manager_, wallOid, IsOffLineDebugEnabled());

  // 1. The unit windows' pictures freeze while they move, and those of the windows in the way (the library
  // answers this with a failure, which is reported with the window and decides nothing).
  BeginUnitBatch();
  for (SCOPE_LIST* list : {&lists.unitMoves, &lists.closed}) {
    for (auto& scope : *list) ActivateWndImage(styles, *scope, false);
  }
  EndUnitBatch(true);

  // 2. The matrices give up the old connections and make the new ones.
  SwitchMovedMatrices(lists, false);

  // 3. Reposition.
  OpenWndState state;
  RepositionMovedWnds(state, lists, false);

  // 4. Keep or undo; how the windows in the way closed decides nothing.
  bool failed = false;
  for (SCOPE_LIST* list : {&lists.processorMoves, &lists.unitMoves}) {
    for (auto& scope : *list) failed = !IsScopeGood(*scope) || failed;
  }
  if (!failed) {
    CommitMoveWnds(state, lists, results);
    return wallcode::kOk;
  }
  RollbackMoveWnds(lists, results);
  return wallcode::Result(wallcode::kOperationRefused);
}

void CWall::SwitchMovedMatrices(MoveLists& lists, bool back) {
  const WallServices& services = manager_.Services();
  DEVICE_SWITCH_MAP matrices;
  const auto add = [&](const DEVICE_SWITCH_MAP& map) {
    for (const auto& [device, inputs] : map) {
      for (const auto& [input, outputs] : inputs) matrices[device][input].insert(outputs.begin(), outputs.end());
    }
  };
  for (SCOPE_LIST* list : {&lists.processorMoves, &lists.unitMoves}) {
    for (auto& scope : *list) {
      ReleaseScopeSwitching(services, *scope);
      add(scope->occupy.map6);
    }
  }
  for (auto& scope : lists.closed) {
    if (back) {
      add(scope->occupy.map6);
    } else {
      ReleaseScopeSwitching(services, *scope);
    }
  }
  if (matrices.empty()) return;
  const std::int32_t delay = services.controllers->Switch(matrices);
  if (delay > 0) services.clock->Sleep(delay);
}

void CWall::RepositionMovedWnds(OpenWndState& state, MoveLists& lists, bool back) {
  const WallServices& services = manager_.Services();
  const std::string wallOid = GetWallId();
  const UnitStepTarget unitSteps{*services.cubeSdk, wallOid, IsOffLineDebugEnabled()};
  BeginUnitBatch();
  RESULT_PAIR batch = wallcode::kOk;
  services.processors->BeginBatch(batch);
  if (!back) {
    // The windows in the way keep their processor channels until they are known to stay closed.
    for (auto& scope : lists.closed) {
      CloseWndOnDevices(*scope);
      ReleaseInnerStep(unitSteps, scope->release.map3, scope->deviceItems);
      ReleaseLoopStep(unitSteps, scope->release.map4, scope->deviceItems);
    }
  }
  for (SCOPE_LIST* list : {&lists.processorMoves, &lists.unitMoves}) {
    for (auto& entry : *list) {
      auto& scope = static_cast<MOVE_LORQ_WINDOW_SCOPED&>(*entry);
      // What the window no longer needs is given up; the processor windows' channels stay theirs.
      ReleaseInnerStep(unitSteps, scope.release.map3, scope.deviceItems);
      ReleaseLoopStep(unitSteps, scope.release.map4, scope.deviceItems);
      if (!back) ProcessorFlagStep(*services.processors, scope.release.map1, scope.deviceItems);
      SwitchWndInputs(scope);
      const WND_RECT from = back ? scope.place : scope.window->wndrect;
      const WND_RECT to = back ? scope.window->wndrect : scope.place;
      if (list == &lists.processorMoves) {
        MoveProcessorWnd(scope, from, to);
      } else {
        MoveUnitWnd(state, scope, to);
      }
    }
  }
  services.processors->EndBatch(batch, 0, true);
  EndUnitBatch(false);
}

void CWall::MoveUnitWnd(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope, const WND_RECT& to) {
  const WallServices& services = manager_.Services();
  const std::string wallOid = GetWallId();
  INNER_LORQ_WINDOW& window = *scope.window;
  WND_RECT rect = to;
  std::swap(window.wndrect, rect);
  scope.unitParams.clear();
  scope.unitChannels.clear();
  PrepareUnitWndParams(state, scope);
  std::swap(window.wndrect, rect);
  // A unit input the window did not use before is told its signal.
  const auto* moved = dynamic_cast<MOVE_LORQ_WINDOW_SCOPED*>(&scope);
  std::set<std::int32_t> usedBefore;
  if (moved) {
    for (const SPATH_ROAD& road : moved->oldRoads) {
      for (const SPATH_ROUTING& hop : road.routing) {
        if (hop.type == restype::kUnitInterface) usedBefore.insert(hop.inport);
      }
    }
  }
  std::set<std::int32_t> told;
  for (const SPATH_ROAD& road : window.spathroad) {
    for (const SPATH_ROUTING& hop : road.routing) {
      if (hop.type != restype::kUnitInterface || usedBefore.count(hop.inport) || !told.insert(hop.inport).second) continue;
      const auto outport = static_cast<std::uint32_t>(hop.outport);
      const CUBE_CELL cell{static_cast<std::uint8_t>(outport >> 24), static_cast<std::uint8_t>((outport >> 16) & 0xFF)};
      CUBE_SIGNAL_PARAM param;
      param.unitValue = scope.unitParamCount;
      param.devHandle = window.devhandle;
      services.cubeSdk->SetSignal(wallOid, cell, static_cast<std::uint8_t>(outport & 0xFF),
                                  static_cast<std::uint8_t>(static_cast<std::uint32_t>(hop.inport) & 0xFF), false, param,
                                  scope.NewItem());
    }
  }
  std::int32_t devHandle = window.devhandle;
  RESULT_ITEM& item = scope.NewItem();
  WND_RECT placed = to;
  const std::int32_t style = window.style == wndstyle::kNone ? kShownActiveStyle : window.style;
  const RESULT_PAIR answer =
      services.cubeSdk->SetWndPosition(wallOid, devHandle, scope.unitParams, style, scope.unitParamCount, item, placed);
  if (answer.Failed() && item.result.code == 0) item.result = answer;
}

void CWall::MoveProcessorWnd(INNER_LORQ_WINDOW_SCOPED& scope, const WND_RECT& from, const WND_RECT& to) {
  const WallServices& services = manager_.Services();
  const auto layout = Layout();
  INNER_LORQ_WINDOW& window = *scope.window;
  const auto covering = [&](const WND_RECT& rect) {
    std::set<std::string> devices;
    for (const auto& [name, device] : layout->processorDevices) {
      const std::int64_t dx = std::int64_t{rect.left} - device->originX;
      const std::int64_t dy = std::int64_t{rect.top} - device->originY;
      const bool overlaps = dx < std::int64_t{device->canvas.left} + device->canvas.width &&
                            dx + rect.width > device->canvas.left &&
                            dy < std::int64_t{device->canvas.top} + device->canvas.height &&
                            dy + rect.height > device->canvas.top;
      if (overlaps) devices.insert(name);
    }
    return devices;
  };
  const std::set<std::string> before = covering(from);
  const std::set<std::string> after = covering(to);
  PROC_PARAM_MAP params;
  if (window.type == wndtype::kDvp || window.type == wndtype::kDap) {
    params["type"] = window.type == wndtype::kDvp ? "QUNDA" : "APP";
    // The name comes from a processor report: it must not end the parameter text early.
    if (!window.srcname.empty() && window.srcname.find_first_of(",=};{") == std::string::npos) {
      params["signal"] += "{command=" + window.srcname + ",};";
    }
  }
  for (const std::string& device : after) {
    const auto& canvas = *layout->processorDevices.at(device);
    const WND_RECT relative{to.left - canvas.originX, to.top - canvas.originY, to.width, to.height};
    RESULT_ITEM& item = scope.NewItem();
    if (before.count(device)) {
      if (!MoveRectHasSize(relative)) continue;
      services.processors->MoveWnd(device, relative, window.style, window.devhandle, window.type, params, item);
    } else {
      services.processors->OpenWnd(device, relative, window.style, window.devhandle, window.type, params, item);
    }
  }
  for (const std::string& device : before) {
    if (after.count(device)) continue;
    RESULT_ITEM& item = scope.NewItem();
    services.processors->CloseWnd(device, window.devhandle, item);
  }
}

void CWall::CommitMoveWnds(OpenWndState& state, MoveLists& lists, WND_RESULT_LIST& results) {
  const WallServices& services = manager_.Services();
  const std::string wallOid = GetWallId();
  const StyleTarget styles = MakeStyleTarget(manager_, wallOid, IsOffLineDebugEnabled());
  BeginUnitBatch();
  RESULT_PAIR batch = wallcode::kOk;
  services.processors->BeginBatch(batch);
  for (auto& scope : lists.processorMoves) SetProcessorWndParams(state, *scope, false);
  for (auto& scope : lists.unitMoves) {
    if (!scope->unitParams.empty()) ActivateWndImage(styles, *scope, true);
  }
  // The windows closed to make room give up their processor channels now.
  for (auto& scope : lists.closed) {
    if (IsScopeGood(*scope)) ProcessorFlagStep(*services.processors, scope->release.map1, scope->deviceItems);
  }
  services.processors->EndBatch(batch, 0, true);
  EndUnitBatch(false);

  VMSG_LIST messages;
  for (SCOPE_LIST* list : {&lists.processorMoves, &lists.unitMoves}) {
    for (auto& entry : *list) {
      auto& scope = static_cast<MOVE_LORQ_WINDOW_SCOPED&>(*entry);
      scope.window->wndrect = scope.place;
      scope.status->window = ReportedBaseCopy(*scope.window);
      messages.push_back(BuildMoveWndMsg(wallOid, *scope.window));
      AppendScopeResult(scope, results);
      wndMgr_.AddWnd(std::move(scope.window));
    }
  }
  // A window in the way that its devices did not close stays on the wall, its routes free.
  for (auto& scope : lists.closed) {
    const bool closedWell = IsScopeGood(*scope);
    if (closedWell) PostWndClosedMsg(*scope, wallOid, messages);
    AppendScopeResult(*scope, results);
    if (!closedWell) RestoreFailedWnd(*scope, false);
  }
  wndMgr_.SyncToKIR();
  PostWndMsgList(*services.poster, messages);
}

void CWall::RollbackMoveWnds(MoveLists& lists, WND_RESULT_LIST& results) {
  const WallServices& services = manager_.Services();
  const std::string wallOid = GetWallId();
  const StyleTarget styles = MakeStyleTarget(manager_, wallOid, IsOffLineDebugEnabled());
  // The routes: the new ones are given up and the old ones taken again, the closed windows' too; the groups
  // now hold what to undo.
  for (SCOPE_LIST* list : {&lists.processorMoves, &lists.unitMoves}) {
    for (auto& entry : *list) {
      auto& scope = static_cast<MOVE_LORQ_WINDOW_SCOPED&>(*entry);
      RollbackMoveScopeRoutes(services, scope);
      ReconcileMoveScope(scope);
    }
  }
  for (auto& scope : lists.closed) {
    ResetReleaseGroup(*scope);
    ReoccupyScopeWndRoutes(services, *scope);
  }
  SwitchMovedMatrices(lists, true);
  // The results keep what the move met; going back is reported by the windows' places alone.
  std::vector<SCOPE_ITEM_LIST> attempts;
  for (SCOPE_LIST* list : {&lists.processorMoves, &lists.unitMoves}) {
    for (auto& scope : *list) attempts.push_back(std::move(scope->deviceItems));
  }
  OpenWndState state;
  RepositionMovedWnds(state, lists, true);
  BeginUnitBatch();
  RESULT_PAIR batch = wallcode::kOk;
  services.processors->BeginBatch(batch);
  for (auto& scope : lists.processorMoves) SetProcessorWndParams(state, *scope, false);
  for (auto& scope : lists.unitMoves) ActivateWndImage(styles, *scope, true);
  // The windows closed to make room open again where they were.
  for (auto& scope : lists.closed) {
    SwitchWndInputs(*scope);
    OpenWndOnDevices(state, *scope);
    if (kProcessorWndKinds.count(scope->window->type)) SetProcessorWndParams(state, *scope, false);
    ActivateWndImage(styles, *scope, true);
  }
  services.processors->EndBatch(batch, 0, true);
  EndUnitBatch(false);
  std::size_t i = 0;
  for (SCOPE_LIST* list : {&lists.processorMoves, &lists.unitMoves}) {
    for (auto& scope : *list) {
      scope->status->status = wallcode::Result(wallcode::kOperationRefused);
      scope->deviceItems = std::move(attempts[i++]);
      AppendScopeResult(*scope, results);
      wndMgr_.AddWnd(std::move(scope->window));
    }
  }
  for (auto& scope : lists.closed) wndMgr_.AddWnd(std::move(scope->window));
  wndMgr_.SyncToKIR();
}
