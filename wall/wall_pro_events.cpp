// What processors report back about their displays and about windows they opened, moved, restyled or
// closed themselves: the wall's windows, their device sets and routes follow, and the view is told.
#include <algorithm>

#include "core/signal_records.h"
#include "core/type_codes.h"
#include "devctrl/processor_messages.h"
#include "platform/text.h"
#include "server/default_options.h"
#include "server/incompatible_apps.h"
#include "server/resource_mgr.h"
#include "wall/multi_wall.h"
#include "wall/pro_report_trace.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_id_pool.h"
#include "wall/wnd_messages.h"

namespace {

bool RoadEndsAtDevice(const SPATH_ROAD& road, const std::string& device) { return NodeIsNamed(road.dest.oid, device); }

// False for a window without routes.
bool AnyRoadEndsAt(const INNER_LORQ_WINDOW& window, const std::string& device) {
  return std::any_of(window.spathroad.begin(), window.spathroad.end(),
                     [&](const SPATH_ROAD& road) { return RoadEndsAtDevice(road, device); });
}

// Tests only the right and bottom edges, so a window partly beyond the processor's left or top
// border, such as left -20 and right 300, still counts.
bool ReportHasPlace(const CProOpenWndMsg& report) { return report.right > 0 && report.bottom > 0; }

}  // namespace

// Appends to both lists without clearing them; entry i of one belongs to entry i of the other. A
// display matches by either of its two node names, ignoring case, and one that feeds several cells
// is added once for each.
void CWall::FindDisplayCells(const std::string& display, std::vector<GRID_POINT>& cells,
                             std::vector<WND_RECT>& rects) const {
  const auto wall = WallResource();
  if (!wall) return;
  for (const WALL_PRO_ITEM& item : wall->pro) {
    for (const PRO_DISPLAY_ITEM& output : item.display) {
      if (!platform::EqualsNoCase(MakeChannelNodeName(output, item.oid), display) &&
          !platform::EqualsNoCase(MakeIndexedNodeName(output, item.oid), display)) {
        continue;
      }
      cells.push_back(output.cube);
      // With cells of 1920 by 1080, cube (2, 1) gives left 3840 and top 1080.
      rects.push_back({wall->unitwidth * output.cube.x, wall->unitheight * output.cube.y, wall->unitwidth, wall->unitheight});
    }
  }
}

void CWall::OnProDeviceOnline(const std::string& device, const CProSdkMsg& message) {
  const auto* event = dynamic_cast<const CProEventMsg*>(&message);
  if (!event) return;
  std::vector<GRID_POINT> cells;
  std::vector<WND_RECT> rects;
  FindDisplayCells(event->info.DeviceName, cells, rects);
  // No cell means the display is not part of this wall, so neither the windows nor the view hear
  // of it.
  if (cells.empty()) return;
  {
    // The list lock ends with this block, before the view is told.
    std::shared_lock list(wndMgr_);
    AddDeviceOnProcessorRouteToWnds(wndMgr_.Windows(), event->info.DeviceName);
  }
  PostWndMsg(*manager_.Services().poster, BuildDisplayOnOfflineMsg(true, device, event->info.MsgTimeText, cells));
}

void CWall::OnProDeviceOffline(const std::string& device, const CProSdkMsg& message) {
  const auto* event = dynamic_cast<const CProEventMsg*>(&message);
  if (!event) return;
  std::vector<GRID_POINT> cells;
  std::vector<WND_RECT> rects;
  FindDisplayCells(event->info.DeviceName, cells, rects);
  if (cells.empty()) return;
  // Must be called without the window lock, which it takes itself. The windows are dealt with
  // before the view learns that the display is gone.
  DetachAndReopen(event->info.DeviceName);
  PostWndMsg(*manager_.Services().poster, BuildDisplayOnOfflineMsg(false, device, event->info.MsgTimeText, cells));
}

// Unlike the offline report, this one is not checked against the wall's displays and sends no
// display message. The name comes from the event, while the name event below uses the device it
// was reported for.
void CWall::OnProDeviceEvent(const std::string&, const CProSdkMsg& message) {
  if (const auto* event = dynamic_cast<const CProEventMsg*>(&message)) DetachAndReopen(event->info.DeviceName);
}

void CWall::OnProDeviceNameEvent(const std::string& device, const CProSdkMsg&) { DetachAndReopen(device); }

// Takes the affected windows out of the list under the lock, then closes and reopens them without
// it, because CloseDeviceWndsOffline takes the same lock when it puts windows back. In between
// they are in no list, so a report that looks one up by its device id does not find it.
void CWall::DetachAndReopen(const std::string& device) {
  std::vector<std::unique_ptr<INNER_LORQ_WINDOW>> emptied;
  {
    const WndChangeLock change = LockOperationAndWnds();
    wndMgr_.DetachDevice(device, emptied);
    if (!emptied.empty()) wndMgr_.SyncToKIR();
  }
  CloseDeviceWndsOffline(emptied);
}

void CWall::OnProEvent(const std::string& device, const CProSdkMsg& message) {
  const auto* event = dynamic_cast<const CProEventMsg*>(&message);
  if (!event) return;
  std::shared_lock list(wndMgr_);
  AddDeviceOnAudioRouteToWnds(wndMgr_.Windows(), device, static_cast<std::int32_t>(event->info.Slot),
                              event->info.DeviceName);
}

void CWall::OnProDeviceNameRestored(const std::string& device, const CProSdkMsg&) {
  std::shared_lock list(wndMgr_);
  AddDeviceOnRouteToWnds(wndMgr_.Windows(), device);
}

// Changes the device sets only: no window is closed or reopened from here, and no message is
// posted.
void CWall::OnProEvent2007(const std::string& device, const CProSdkMsg&) {
  std::shared_lock list(wndMgr_);
  RemoveDeviceFromWnds(wndMgr_.Windows(), device);
}

// Takes over the windows and leaves the passed list empty. Each is closed and opened again on the
// processors; those that succeed are styled and return to the wall's list, the others lose their
// routes and are reported closed. The caller must not hold the window lock.
void CWall::CloseDeviceWndsOffline(std::vector<std::unique_ptr<INNER_LORQ_WINDOW>>& windows) {
  if (windows.empty()) return;
  const WallServices& services = manager_.Services();
  IProcessorMgr& processors = *services.processors;
  const std::string wallOid = GetWallId();
  SCOPE_LIST scopes;
  std::int32_t number = 1;
  for (auto& window : windows) {
    scopes.push_back(MakeCloseScope(std::move(window)));
    // Numbers the windows from 1 in list order.
    scopes.back()->status->index = number++;
  }
  windows.clear();
  // Closed and opened again on the processors that still show them.
  OpenWndState state;
  RESULT_PAIR batch = wallcode::kOk;
  processors.BeginBatchOnPlugins(batch);
  for (auto& scope : scopes) {
    CloseFailedOpenWnd(*scope);
    OpenProcessorWnd(state, *scope);
  }
  // Comes after the loop because it needs the time-out sum held in the state that every open call
  // was given. The scopes are judged only once this batch has ended.
  processors.EndBatchOnPlugins(batch, state.timeoutSum, false);
  SCOPE_LIST good, failed;
  // Each scope moves to exactly one list; scopes holds only null pointers from here on.
  for (auto& scope : scopes) (IsScopeGood(*scope) ? good : failed).push_back(std::move(scope));
  VMSG_LIST messages;
  const StyleTarget styles = MakeStyleTarget(manager_, wallOid, IsOffLineDebugEnabled());
  processors.BeginBatch(batch);
  {
    // Held while routes are given back, and released before the good windows are styled.
    std::lock_guard finder(*services.finder);
    for (auto& scope : failed) {
      ReleaseScopeWndRoutes(services, *scope);
      CloseFailedOpenWnd(*scope);
      PostWndClosedMsg(*scope, wallOid, messages);
    }
  }
  for (auto& scope : good) {
    SetProcessorWndParamsHidden(state, *scope);
    // Each window is styled on its own, with a list of one and a fresh map, so nothing carries
    // over from one window to the next.
    std::vector<INNER_LORQ_WINDOW_SCOPED*> shown{scope.get()};
    SHOW_ALL_MAP showAll;
    ApplyOpenedWndStyles(styles, shown, showAll, false, false);
  }
  processors.EndBatch(batch, 0, true);
  // Taken only now, so the processor work above does not block the list. If one of three windows
  // failed, two are added here and the third goes away with its scope.
  const WndChangeLock change = LockOperationAndWnds();
  for (auto& scope : good) wndMgr_.AddWnd(std::move(scope->window));
  PostWndMsgList(*services.poster, messages);
}

void CWall::OnProWndOpened(const std::string& device, const CProSdkMsg& message) {
  const auto* report = dynamic_cast<const CProOpenWndMsg*>(&message);
  if (!report || !ReportHasPlace(*report) || IsIncompatibleReport(*report)) return;
  // Held from the lookup to the insertion, so two reports with the same device id cannot both add
  // a window.
  const WndChangeLock change = LockOperationAndWnds();
  if (wndMgr_.FindWndByDevId(report->devWndId)) {
    // The window is already known, so the report's position is ignored and only a style change is
    // taken from it.
    if (report->styleMask != 0) ApplyProWndStyle(report->devWndId, report->style, report->styleMask);
    return;
  }
  AddProReportedWnd(device, *report);
}

bool CWall::IsIncompatibleReport(const CProOpenWndMsg& report) const {
  const auto* app = dynamic_cast<const CProOpenDAPWndMsg*>(&report);
  // Only a DAP report that carries an application name can be incompatible; other reports pass.
  return report.kind == wndtype::kDap && app && manager_.Services().resources->IsIncompatibleApp(app->application);
}

void CWall::OnProWndMoved(const std::string& device, const CProSdkMsg& message) {
  const auto* report = dynamic_cast<const CProOpenWndMsg*>(&message);
  if (!report || !ReportHasPlace(*report) || IsIncompatibleReport(*report)) return;
  const WndChangeLock change = LockOperationAndWnds();
  // The window is out of the list from here on, so each path below must put it back or finish it
  // off.
  std::unique_ptr<INNER_LORQ_WINDOW> window = wndMgr_.RemoveWndByDevId(report->devWndId);
  if (!window) {
    // A move of an unknown window is treated as its opening.
    AddProReportedWnd(device, *report);
    return;
  }
  // A DAP window of a multi-application signal does not follow the processor: it goes back
  // unchanged and the view is not told.
  if (window->type == wndtype::kDap && IsMultiAppSignal(window->spathroad)) {
    wndMgr_.AddWnd(std::move(window));
    return;
  }
  MoveProReportedWnd(device, {report->left, report->top, report->right - report->left, report->bottom - report->top},
                     std::move(window));
}

// Expects the caller to hold the window lock and to have taken the window out of the list. rect
// arrives in the processor's own coordinates. Afterwards the window keeps only the routes that end
// at the reporting device.
void CWall::MoveProReportedWnd(const std::string& device, WND_RECT rect, std::unique_ptr<INNER_LORQ_WINDOW> window) {
  const WallServices& services = manager_.Services();
  const std::string wallOid = GetWallId();
  SPATH_ROAD_LIST reporting, others;
  for (const SPATH_ROAD& road : window->spathroad) (RoadEndsAtDevice(road, device) ? reporting : others).push_back(road);
  SCOPE_PTR scope = MakeCloseScope(std::move(window));
  // Refers to the window inside the scope, so it must not be used once the scope gives the window
  // up at the end.
  INNER_LORQ_WINDOW& moved = *scope->window;
  if (reporting.empty()) {
    // The reporting processor does not show the window: it is closed there and leaves the wall, its routes
    // given back and the view told, so that neither a route nor a window is left behind.
    RESULT_PAIR batch = wallcode::kOk;
    services.processors->BeginBatch(batch);
    services.processors->CloseWnd(device, moved.devhandle, scope->NewItem());
    services.processors->EndBatch(batch, 0, true);
    {
      std::lock_guard finder(*services.finder);
      ReleaseScopeWndRoutes(services, *scope);
    }
    PostWndMsg(*services.poster, BuildCloseWndMsg(wallOid, moved));
    return;
  }
  const auto layout = Layout();
  const auto canvas = layout->processorDevices.find(device);
  // Turns processor coordinates into wall coordinates: with an origin of 3840, left 100 becomes
  // 3940. For a device the layout does not list, the rectangle stays as reported.
  if (canvas != layout->processorDevices.end()) {
    rect.left += canvas->second->originX;
    rect.top += canvas->second->originY;
  }
  // These routes are dropped from the window below, so the graph has to hear of it first. A window
  // whose routes were not taken in the graph has nothing to settle there.
  if (!others.empty() && moved.routesInUse) {
    std::lock_guard finder(*services.finder);
    if (services.finder->IsEnabled()) services.routes->SetRoutesInUse(others, nullptr, true);
  }
  // The other displays of the wall follow the processor's own move.
  scope->status->status = wallcode::kOk;
  RESULT_PAIR batch = wallcode::kOk;
  services.processors->BeginBatch(batch);
  // Needs the old rectangle and the full route list, so both are replaced only after the batch.
  MoveProcessorWnd(*scope, moved.wndrect, rect);
  services.processors->EndBatch(batch, 0, true);
  moved.spathroad = reporting;
  moved.wndrect = rect;
  // Built before the window is handed to the list, which takes ownership of it.
  PostWndMsg(*services.poster, BuildMoveWndMsg(wallOid, moved));
  wndMgr_.AddWnd(std::move(scope->window));
}

// Adds a window that a processor opened by itself. The caller must hold the window lock and have
// made sure that the device id is not yet known. A report for which no route can be built is
// dropped without a message.
void CWall::AddProReportedWnd(const std::string& device, const CProOpenWndMsg& report) {
  const WallServices& services = manager_.Services();
  auto window = std::make_unique<INNER_LORQ_WINDOW>();
  const auto layout = Layout();
  const auto canvas = layout->processorDevices.find(device);
  if (canvas != layout->processorDevices.end()) {
    window->wndrect = {report.left + canvas->second->originX, report.top + canvas->second->originY,
                       report.right - report.left, report.bottom - report.top};
  }
  window->proctext = report.text;
  // These two kinds need no path search: the route leads straight from a signal to the reporting
  // processor.
  if (report.kind == wndtype::kDap || report.kind == wndtype::kDvp) {
    const std::int32_t signalType = report.kind == wndtype::kDvp ? sigtype::kQunda : sigtype::kApp;
    SPATH_ROAD road;
    road.dest = {device, restype::kProcessor, 1, signalType, ""};
    road.src.type = restype::kSignal;
    road.src.channeloutput = signalType;
    const auto* app = dynamic_cast<const CProOpenDAPWndMsg*>(&report);
    if (app && !app->application.empty()) {
      // A known application gives the route its source, and its signal name serves as title if the
      // report has no text. An unknown one leaves the source without an id, and its name is kept
      // in srcname.
      const auto signal = services.resources->FindResource(restype::kSignal, {app->application});
      if (signal) {
        road.src.oid = signal->oid;
        if (window->proctext.empty()) window->proctext = signal->name;
      } else {
        window->srcname = app->application;
      }
    }
    window->spathroad.push_back(road);
  } else if (report.kind == wndtype::kDnp) {
    BuildProDnpRoute(*this, device, report, *window);
  } else if (report.kind == wndtype::kDsp) {
    BuildProDspRoute(*this, device, report, *window);
  }
  // Also catches kinds not handled above. It stands before the handles are drawn, so a dropped
  // report uses up no id.
  if (window->spathroad.empty()) return;
  window->type = report.kind;
  window->style = report.style;
  window->ownerlevel = 0;
  // The processor made the window: only the routes traced to its displays were taken in the graph.
  if (report.kind != wndtype::kDsp) window->routesInUse = false;
  // The window gets two numbers: the device handle is the processor's own, held in the device id
  // pool, and the wall handle is a new one from a separate pool.
  window->SetDevHandle(CWndIDGenerator::Instance().DevWndIds().Hold(static_cast<std::uint32_t>(report.devWndId)));
  window->SetHandle(CWndIDGenerator::Instance().WndIds().GetID());
  PostWndMsg(*services.poster, BuildOpenWndMsg(GetWallId(), *window));
  wndMgr_.AddWnd(std::move(window));
}

void CWall::OnProWndStyle(const std::string&, const CProSdkMsg& message) {
  const auto* report = dynamic_cast<const CProChangeStyleMsg*>(&message);
  // Without a style or with an empty mask there is nothing to apply.
  if (!report || report->style == wndstyle::kNone || report->styleMask == 0) return;
  const WndChangeLock change = LockOperationAndWnds();
  ApplyProWndStyle(report->devWndId, report->style, report->styleMask);
}

// Expects the window lock to be held. A window that becomes topmost is taken out and added again,
// so that AddWnd can place it anew; any other change is made in place.
void CWall::ApplyProWndStyle(std::int32_t devId, std::int32_t style, std::int32_t mask) {
  const bool onTop = (style & wndstyle::kTopMost) != 0;
  std::unique_ptr<INNER_LORQ_WINDOW> taken;
  INNER_LORQ_WINDOW* window = nullptr;
  if (onTop) {
    taken = wndMgr_.RemoveWndByDevId(devId);
    window = taken.get();
  } else {
    window = wndMgr_.FindWndByDevId(devId);
  }
  if (!window) return;
  // Bits under the mask are cleared, then the reported ones are set: a window style of 6 with mask
  // 2 and style 0 becomes 4. Bits outside the mask survive.
  window->style = style | (window->style & ~mask);
  PostWndMsg(*manager_.Services().poster, BuildChangeWndStyleMsg(GetWallId(), window->handle, window->style, mask));
  if (taken) wndMgr_.AddWnd(std::move(taken));
}

void CWall::OnProWndClosed(const std::string& device, const CProSdkMsg& message) {
  const auto* report = dynamic_cast<const CProCloseWndMsg*>(&message);
  if (!report) return;
  const WallServices& services = manager_.Services();
  SCOPE_LIST scopes;
  {
    const WndChangeLock change = LockOperationAndWnds();
    INNER_LORQ_WINDOW* window = wndMgr_.FindWndByDevId(report->devWndId);
    // A report counts only if one of the window's routes ends at the device that sent it.
    if (!window || !AnyRoadEndsAt(*window, device)) return;
    scopes.push_back(MakeCloseScope(wndMgr_.RemoveWndByDevId(report->devWndId)));
    // Taken inside the window lock, as in MoveProReportedWnd; code that needs both should keep
    // this order.
    std::lock_guard finder(*services.finder);
    ReleaseScopeWndRoutes(services, *scopes.back());
    // Records for the closing steps below that the routes have already been given back.
    scopes.back()->window->routesInUse = false;
  }
  // The window lock ended with the block above, so the processor calls and ExecCloseWnds run
  // without it. The window is already out of the list, and no other report can reach it.
  RESULT_PAIR batch = wallcode::kOk;
  services.processors->BeginBatch(batch);
  CloseProcessorWnd(*services.processors, *scopes.back(), {device});
  services.processors->EndBatch(batch, 0, true);
  // The processor closed it already: only what the engine holds for it is given up.
  scopes.back()->deviceItems.clear();
  SCOPE_LIST failed;
  VMSG_LIST messages;
  ExecCloseWnds(scopes, failed, nullptr, messages, true);
}

// Passes the volume on to the view under the wall's handle instead of the processor's id. The
// value is not stored in the window, and a report for an unknown window is dropped.
void CWall::OnProAudioVolume(const std::string&, const CProSdkMsg& message) {
  const auto* report = dynamic_cast<const CProAduioVolumeChangeMsg*>(&message);
  if (!report) return;
  const WndChangeLock change = LockOperationAndWnds();
  if (INNER_LORQ_WINDOW* window = wndMgr_.FindWndByDevId(report->devWndId)) {
    PostWndMsg(*manager_.Services().poster, BuildAudioVolumeMsg(GetWallId(), window->handle, report->volume));
  }
}
