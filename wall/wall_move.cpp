// The device work of a move: the moved windows are repositioned on their devices; when every device
// answered well the new places are kept, else every window goes back to where it was, on the devices and
// in the routes.
#include <algorithm>

#include "core/type_codes.h"
#include "server/default_options.h"
#include "wall/cube_sdk_dll.h"
#include "wall/device_controller_mgr.h"
#include "wall/multi_wall.h"
#include "wall/proc_entries.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/unit_wnd_inputs.h"
#include "wall/wall_clock.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_device_steps.h"
#include "wall/wnd_geometry.h"
#include "wall/wnd_messages.h"
#include "wall/wnd_move_scope.h"
#include "wall/wnd_signal_params.h"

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
  if (back) {
    ReachScopeSwitching(services, {&lists.processorMoves, &lists.unitMoves},
                        {&lists.processorMoves, &lists.unitMoves, &lists.closed});
  } else {
    ReachScopeSwitching(services, {&lists.processorMoves, &lists.unitMoves, &lists.closed},
                        {&lists.processorMoves, &lists.unitMoves});
  }
  for (SCOPE_LIST* list : {&lists.processorMoves, &lists.unitMoves}) {
    for (auto& scope : *list) ReleaseScopeSwitching(services, *scope);
  }
  if (back) {
    // The windows closed to make room are switched again where they were.
    SwitchScopeMatrices(services, {&lists.processorMoves, &lists.unitMoves, &lists.closed});
    return;
  }
  for (auto& scope : lists.closed) ReleaseScopeSwitching(services, *scope);
  SwitchScopeMatrices(services, {&lists.processorMoves, &lists.unitMoves});
}

void CWall::RepositionMovedWnds(OpenWndState& state, MoveLists& lists, bool back) {
  const WallServices& services = manager_.Services();
  const std::string wallOid = GetWallId();
  BeginUnitBatch();
  RESULT_PAIR batch = wallcode::kOk;
  services.processors->BeginBatch(batch);
  if (!back) {
    // The windows in the way keep their processor channels until they are known to stay closed.
    for (auto& scope : lists.closed) {
      CloseWndOnDevices(*scope);
      ::ReleaseWndDeviceResources(services, wallOid, *scope, false);
    }
  }
  for (SCOPE_LIST* list : {&lists.processorMoves, &lists.unitMoves}) {
    for (auto& entry : *list) {
      auto& scope = static_cast<MOVE_LORQ_WINDOW_SCOPED&>(*entry);
      // What the window no longer needs is given up, its processor channels too: going back, those its new
      // routes took.
      ::ReleaseWndDeviceResources(services, wallOid, scope);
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
  RESULT_ITEM& item = scope.NewRefusableItem();
  WND_RECT placed = to;
  const std::int32_t style = window.style == wndstyle::kNone ? kShownActiveStyle : window.style;
  // The units place the window by the inputs its opening named, and refuse any other.
  const RESULT_PAIR answer = services.cubeSdk->SetWndPositionOnPorts(wallOid, devHandle, UnitWindowInputs(scope), style,
                                                                     scope.unitParamCount, item, placed);
  if (answer.Failed() && item.result.code == 0) item.result = answer;
}

const PROC_PARAM_MAP& MovedWndParams::Of(const std::string& processor) const {
  static const PROC_PARAM_MAP kNone;
  const auto found = byProcessor.find(processor);
  const Processor* own = found == byProcessor.end() ? nullptr : &found->second;
  // The window's parameters for the processor describe a source: they are its.
  if (own && own->sources > 0) return own->params;
  // A stream window whose parameters describe none: its kind and the source name a processor reported.
  if (sourceless) return *sourceless;
  // Any other window: what its parameters for the processor hold, nothing for a processor not on its roads.
  return own ? own->params : kNone;
}

MovedWndParams CWall::MovedProcessorParams(const INNER_LORQ_WINDOW& window) const {
  MovedWndParams moved;
  PROC_ENTRY_MAP entries;
  BuildProcessorEntries(MakeEntrySources(manager_), nullptr, nullptr, window.spathroad, false, window.paramfile, entries);
  const SignalParamContext context = MakeParamContext(manager_, IsOffLineDebugEnabled());
  for (auto& [key, entry] : entries) {
    // The move leaves the order of the window's roads alone.
    SPATH_ROAD_LIST roads = window.spathroad;
    MovedWndParams::Processor processor;
    processor.sources = BuildProcessorParams(context, roads, entry, processor.params);
    moved.byProcessor.emplace(entry.oid, processor);
    for (const auto& [oid, input] : entry.inputs) moved.byProcessor.emplace(oid, processor);
  }
  if (window.type == wndtype::kDvp || window.type == wndtype::kDap) {
    PROC_PARAM_MAP& params = moved.sourceless.emplace();
    params["type"] = window.type == wndtype::kDvp ? "QUNDA" : "APP";
    // The name comes from a processor report: it must not end the parameter text early.
    if (!window.srcname.empty() && window.srcname.find_first_of(",=};{") == std::string::npos) {
      params["signal"] += "{command=" + window.srcname + ",};";
    }
  }
  return moved;
}

std::set<std::string> CWall::PlacedDisplays(const INNER_LORQ_WINDOW& window, WND_RECT rect) const {
  std::set<std::string> covered;
  const bool app = window.type == wndtype::kDap && IsMultiAppSignal(window.spathroad);
  ClampWndRect(rect);
  if (PlaceWnd(app, window.type, rect, covered).Failed()) covered.clear();
  return covered;
}

void CWall::MoveProcessorWnd(INNER_LORQ_WINDOW_SCOPED& scope, const WND_RECT& from, const WND_RECT& to) {
  IProcessorMgr& processors = *manager_.Services().processors;
  const auto layout = Layout();
  INNER_LORQ_WINDOW& window = *scope.window;
  // The displays of the placements, not every display whose canvas the rectangle meets: the displays of one
  // processor share its canvas.
  const std::set<std::string> before = PlacedDisplays(window, from);
  const std::set<std::string> after = PlacedDisplays(window, to);
  const MovedWndParams params = MovedProcessorParams(window);
  for (const std::string& display : after) {
    const auto device = layout->processorDevices.find(display);
    if (device == layout->processorDevices.end()) continue;
    const WND_RECT relative{to.left - device->second->originX, to.top - device->second->originY, to.width, to.height};
    const PROC_PARAM_MAP& displayParams = params.Of(device->second->resource->oid);
    // A display that no plug-in serves does not show the window: the move fails, as an opening would.
    if (!before.count(display)) {
      RESULT_ITEM& item = scope.NewItem();
      KeepUnservedAnswer(
          processors.OpenWnd(display, relative, window.style, window.devhandle, window.type, displayParams, item), item);
    } else if (HasSize(relative)) {
      RESULT_ITEM& item = scope.NewItem();
      KeepUnservedAnswer(
          processors.UpdateWnd(display, window.devhandle, relative, window.style, window.type, displayParams, item),
          item);
    }
    window.movedDisplays.insert(display);
  }
  for (const std::string& display : before) {
    if (after.count(display)) continue;
    processors.CloseWnd(display, window.devhandle, scope.NewItem());
    window.movedDisplays.erase(display);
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
  // The pictures of the unit windows that moved well stay frozen while every window goes back.
  BeginUnitBatch();
  for (auto& scope : lists.unitMoves) {
    if (IsScopeGood(*scope)) ActivateWndImage(styles, *scope, false);
  }
  EndUnitBatch(true);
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
