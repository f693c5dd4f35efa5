#include "wall/mdevice_wall.h"

#include <algorithm>

#include "core/device_records.h"
#include "core/type_codes.h"
#include "core/user_records.h"
#include "platform/text.h"
#include "server/local_admin_user.h"
#include "server/resource_mgr.h"
#include "wall/device_controller_mgr.h"
#include "wall/multi_wall.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/wall_clock.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_device_steps.h"
#include "wall/wnd_id_pool.h"
#include "wall/wnd_messages.h"
#include "wall/wnd_signal_params.h"

struct CMDeviceWall::Lists {
  SCOPE_LIST created;    // windows prepared in this operation
  SCOPE_LIST displaced;  // windows whose input a new window takes
  SCOPE_LIST dropped;    // replaced windows that leave although their replacement got no route
};

namespace {

// The pause before windows that lost their replacement are closed.
constexpr std::int32_t kDroppedPauseMs = 100;

// Whether a window of that owner level may not be displaced by the user (levels compare unsigned, so the
// local operator's -1 outranks every other level).
bool MDeviceOwnerOutranks(std::int32_t ownerLevel, const INNER_ONLINE_USER_RESOURCE* user) {
  const std::uint32_t mine = user ? static_cast<std::uint32_t>(user->level) : 0u;
  return mine < static_cast<std::uint32_t>(ownerLevel);
}

std::unique_ptr<NEW_LORQ_WINDOW_SCOPED> NewMDeviceScope() {
  return std::make_unique<NEW_LORQ_WINDOW_SCOPED>(std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>(),
                                                  std::make_unique<INNER_LORQ_WINDOW>());
}

std::string AfterBar(const std::string& oid) {
  const auto bar = oid.find('|');
  return bar == std::string::npos ? oid : oid.substr(bar + 1);
}

}  // namespace

CMDeviceWall::CMDeviceWall(CMultiWall& manager) : manager_(manager) { wndMgr_.SetName(""); }

RESULT_PAIR CMDeviceWall::ExecWndRequest(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                                         WND_RESULT_LIST& results) {
  std::lock_guard finder(*manager_.Services().finder);
  WND_ID_SET replaced;
  WND_RESULT_LIST closed;
  return OpenWnds(user, requests, replaced, results, closed);
}

RESULT_PAIR CMDeviceWall::OpenWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                                   WND_ID_SET& replaced, WND_RESULT_LIST& results, WND_RESULT_LIST& closed) {
  std::unique_lock list(wndMgr_);
  Lists lists;
  bool failed = false;
  PrepareOpenWnds(user, requests, replaced, lists, results, failed);
  PreemptWnds(user, requests, replaced, lists, results, closed, failed);
  ExecOpenWnds(user, lists, results, closed);
  for (const INNER_CREATE_WND_PARAM& request : requests) {
    AppendWndStatusResult(request, wallcode::Result(wallcode::kNoRouteOrPlace), results);
    failed = true;
  }
  requests.clear();
  return failed ? wallcode::kPartly : wallcode::kOk;
}

RESULT_PAIR CMDeviceWall::SearchRoutes(const INNER_CREATE_WND_PARAM& request, INNER_LORQ_WINDOW& window) {
  ISPathFinder& finder = *manager_.Services().finder;
  window.spathroad.clear();
  if (!request.deviceChannels.empty()) {
    if (!finder.IsEnabled()) return wallcode::Result(wallcode::kFinderDisabled);
    return finder.FindInnerRoutes(request.routeTargets, window.spathroad, request.deviceChannels, request.enablemark);
  }
  if (!request.coveredDevices.empty()) {
    if (!finder.IsEnabled()) return wallcode::Result(wallcode::kFinderDisabled);
    return finder.FindRoutes(request.routeTargets, window.spathroad, request.coveredDevices, request.enablemark);
  }
  return {0x1012, result_module::kServer};
}

void CMDeviceWall::PrepareOpenWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                                   WND_ID_SET& replaced, Lists& lists, WND_RESULT_LIST& results, bool& failed) {
  const WallServices& services = manager_.Services();
  CWndIDGenerator& ids = CWndIDGenerator::Instance();
  auto& windows = wndMgr_.Windows();
  auto scope = NewMDeviceScope();
  for (auto request = requests.begin(); request != requests.end();) {
    INNER_CREATE_WND_PARAM& asked = *request;
    if (asked.type != wndtype::kMDevice || asked.spathroad.empty()) {
      const std::uint32_t code = asked.type != wndtype::kMDevice ? wallcode::kKindNotSupported : wallcode::kWndWithoutRoutes;
      AppendWndStatusResult(asked, wallcode::Result(code), results);
      failed = true;
      request = requests.erase(request);
      continue;
    }
    if (asked.routeTargets.empty() || asked.coveredDevices.empty()) {
      asked.routeTargets.clear();
      asked.coveredDevices.clear();
      asked.deviceChannels.clear();
      const RESULT_PAIR derived = DeriveRouteTargets(*services.resources, asked.spathroad, asked.routeTargets,
                                                     &asked.deviceChannels, &asked.coveredDevices);
      if (derived.Failed()) {
        AppendWndStatusResult(asked, derived, results);
        request = requests.erase(request);
        continue;
      }
      if (asked.coveredDevices.size() > 1) asked.coveredDevices.erase(std::next(asked.coveredDevices.begin()), asked.coveredDevices.end());
      if (asked.deviceChannels.size() > 1) asked.deviceChannels.erase(std::next(asked.deviceChannels.begin()), asked.deviceChannels.end());
    }
    INNER_LORQ_WINDOW& window = *scope->window;
    RESULT_PAIR found = SearchRoutes(asked, window);

    // The window that holds the wanted input now.
    INNER_LORQ_WINDOW* occupant = nullptr;
    for (const auto& candidate : windows) {
      bool holds = false;
      if (found.Succeeded() && !window.spathroad.empty()) {
        const SPATH_ROAD_END& end = window.spathroad.front().dest;
        holds = CWallWndMgr::WndRouteEndsAt(*candidate, end.oid, end.channel);
      } else if (!asked.deviceChannels.empty()) {
        const auto& [device, channel] = *asked.deviceChannels.begin();
        holds = CWallWndMgr::WndRouteEndsAt(*candidate, device, channel);
      }
      if (holds) {
        occupant = candidate.get();
        break;
      }
    }
    if (!occupant && found.Failed() && asked.deviceChannels.empty() && !asked.coveredDevices.empty()) {
      occupant = wndMgr_.FindWndUsingDevice(*asked.coveredDevices.begin());
    }
    const auto slot = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == occupant; });
    SCOPE_PTR occupantScope;
    if (occupant) {
      if (MDeviceOwnerOutranks(occupant->ownerlevel, user)) {
        // Refused for this request only; the requests after it are still served.
        window.spathroad.clear();
        scope->Reset();
        AppendWndStatusResult(asked, wallcode::Result(wallcode::kOwnerOutranks), results);
        failed = true;
        request = requests.erase(request);
        continue;
      }
      occupantScope = MakeCloseScope(std::move(*slot));
      ReleaseScopeWndRoutes(services, *occupantScope);
      if (found.Failed()) found = SearchRoutes(asked, window);
    }
    if (found.Failed()) {
      asked.failures.push_back(found);
      window.spathroad.clear();
      scope->Reset();
      if (occupantScope) {
        if (replaced.erase(occupantScope->window->handle)) {
          windows.erase(slot);
          wndMgr_.SyncToKIR();
          lists.dropped.push_back(std::move(occupantScope));
        } else {
          ReoccupyScopeWndRoutes(services, *occupantScope);
          *slot = std::move(occupantScope->window);
        }
      }
      ++request;
      continue;
    }
    OccupyScopeWndRoutes(services, *scope);
    window.type = asked.type;
    window.paramfile = asked.paramfile;
    window.groupid = asked.groupid;
    window.modeid = asked.modeid;
    window.wndrect = asked.wndrect;
    window.style = asked.style;
    window.WallDesktopmode = asked.WallDesktopmode;
    window.enablemark = asked.enablemark;
    window.SetDevHandle(ids.SpecialDevWndIds().GetID());
    window.SetHandle(ids.WndIds().GetID());
    scope->status->handle = window.handle;
    scope->status->index = asked.index;
    scope->status->status = wallcode::kOk;
    scope->status->window = ReportedBaseCopy(window);
    lists.created.push_back(std::move(scope));
    scope = NewMDeviceScope();
    request = requests.erase(request);
    if (occupantScope) {
      replaced.erase(occupantScope->window->handle);
      windows.erase(slot);
      wndMgr_.SyncToKIR();
      lists.displaced.push_back(std::move(occupantScope));
    }
  }
}

void CMDeviceWall::PreemptWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests, WND_ID_SET& replaced,
                               Lists& lists, WND_RESULT_LIST& results, WND_RESULT_LIST& closed, bool& failed) {
  if (replaced.empty()) return;
  const WallServices& services = manager_.Services();
  auto& windows = wndMgr_.Windows();
  SCOPE_LIST taken;
  for (auto window = windows.begin(); window != windows.end();) {
    if (!replaced.erase((*window)->handle)) {
      ++window;
      continue;
    }
    if ((*window)->style != wndstyle::kNone && ((*window)->style & wndstyle::kLocked)) {
      AppendWndStatusResultOfWnd(**window, wallcode::Result(wallcode::kWndLocked), closed);
      ++window;
      continue;
    }
    taken.push_back(MakeCloseScope(std::move(*window)));
    window = windows.erase(window);
  }
  for (const std::int32_t id : replaced) {
    INNER_CREATE_WND_PARAM missing;
    missing.handle = id;
    AppendWndStatusResult(missing, wallcode::Result(wallcode::kWndNotOnWall), closed);
  }
  replaced.clear();
  wndMgr_.SyncToKIR();
  if (taken.empty()) return;
  for (auto& scope : taken) {
    ReleaseScopeWndRoutes(services, *scope);
    lists.displaced.push_back(std::move(scope));
  }
  PrepareOpenWnds(user, requests, replaced, lists, results, failed);
}

void CMDeviceWall::ExecOpenWnds(const INNER_ONLINE_USER_RESOURCE* user, Lists& lists, WND_RESULT_LIST& results,
                                WND_RESULT_LIST& closed) {
  const WallServices& services = manager_.Services();
  IProcessorMgr& processors = *services.processors;
  const std::string& wall = Name();
  for (SCOPE_LIST* list : {&lists.displaced, &lists.dropped}) {
    for (auto& scope : *list) {
      if (scope->release.controllerReleased) continue;
      if (!scope->release.map6.empty()) services.controllers->Release(scope->release.map6);
      scope->release.controllerReleased = true;
    }
  }
  std::int32_t delay = 0;
  for (auto& scope : lists.created) {
    if (!scope->occupy.map6.empty()) delay = std::max(delay, services.controllers->Switch(scope->occupy.map6));
  }
  if (delay > 0) services.clock->Sleep(delay);

  RESULT_PAIR batch = wallcode::kOk;
  processors.BeginBatch(batch);
  for (auto& scope : lists.displaced) {
    ProcessorFlagStep(processors, scope->release.map1, scope->deviceItems);
    CloseProcessorWnd(processors, *scope, {});
  }
  for (auto& scope : lists.created) {
    ProcessorChannelStep(processors, scope->occupy.map1, scope->deviceItems);
    OpenWndOnProcessors(*scope);
  }
  processors.EndBatch(batch, 0, true);

  SCOPE_LIST good, failedNew;
  for (auto& scope : lists.created) (IsScopeGood(*scope) ? good : failedNew).push_back(std::move(scope));
  lists.created.clear();
  processors.BeginBatch(batch);
  for (auto& scope : failedNew) {
    ReleaseScopeWndRoutes(services, *scope);
    CloseProcessorWnd(processors, *scope, {});
  }
  processors.EndBatch(batch, 0, true);
  if (!lists.dropped.empty()) {
    services.clock->Sleep(kDroppedPauseMs);
    processors.BeginBatch(batch);
    for (auto& scope : lists.dropped) {
      CloseProcessorWnd(processors, *scope, {});
      ProcessorFlagStep(processors, scope->release.map1, scope->deviceItems);
    }
    processors.EndBatch(batch, 0, true);
  }

  VMSG_LIST messages;
  for (SCOPE_LIST* list : {&lists.displaced, &lists.dropped}) {
    for (auto& scope : *list) {
      const bool closedWell = IsScopeGood(*scope);
      if (closedWell) PostWndClosedMsg(*scope, wall, messages);
      AppendScopeResult(*scope, closed);
      if (!closedWell && scope->window) {
        scope->window->routesInUse = false;
        wndMgr_.AddWnd(std::move(scope->window));
      }
    }
  }
  for (auto& scope : good) {
    INNER_LORQ_WINDOW& window = *scope->window;
    if (user) {
      window.ownerid = user->oid;
      window.ownerlevel = user->level;
    }
    auto message = BuildOpenWndMsg(wall, window);
    scope->status->window = message->window;
    messages.push_back(std::move(message));
    wndMgr_.AddWnd(std::move(scope->window));
    AppendScopeResult(*scope, results);
  }
  for (auto& scope : failedNew) AppendScopeResult(*scope, results);
  PostWndMsgList(*services.poster, messages);
}

void CMDeviceWall::OpenWndOnProcessors(INNER_LORQ_WINDOW_SCOPED& scope) {
  INNER_LORQ_WINDOW& window = *scope.window;
  scope.status->status = wallcode::kOk;
  if (*window.shareCount >= 1) return;
  // The processor hop and the processor display the route passes.
  const SPATH_ROUTING* processor = nullptr;
  std::int32_t display = -1;
  for (const SPATH_ROAD& road : window.spathroad) {
    for (auto hop = road.routing.rbegin(); hop != road.routing.rend(); ++hop) {
      if (hop->type == restype::kBhProcDisplay && display == -1) display = hop->inport;
      if (hop->type == restype::kProcessor) processor = &*hop;
      if (processor && display != -1) break;
    }
    if (processor && display != -1) break;
  }
  window.procWindow = false;
  if (!processor) return;
  const auto record = RecordCast<BASE_PROCESSOR_RESOURCE>(
      manager_.Services().resources->GetResource(restype::kProcessor, processor->oid));
  if (!record) return;
  if (platform::FindNoCase(record->model, "Morvane Zav5") == std::string::npos &&
      platform::FindNoCase(record->model, "Morvane Zav7") == std::string::npos) {
    return;
  }
  window.procWindow = true;
  const auto bits = static_cast<std::uint32_t>(display);
  for (const PRO_DISPLAY_ITEM& item : record->display) {
    if (static_cast<std::uint32_t>(item.slot) == ((bits >> 16) & 0xFF) &&
        static_cast<std::uint32_t>(item.channel) == ((bits >> 8) & 0xFF)) {
      window.wndrect = {item.cube.x * record->unitwidth, item.cube.y * record->unitheight, record->unitwidth,
                        record->unitheight};
      break;
    }
  }
  if (window.wndrect.width == 0 || window.wndrect.height == 0) return;
  PROC_PARAM_MAP params;
  params["row-screen"] = std::to_string(window.splitrows);
  params["column-screen"] = std::to_string(window.splitcols);
  manager_.Services().processors->OpenWnd(AfterBar(processor->oid), window.wndrect, window.style, window.devhandle,
                                          window.type, params, scope.NewItem());
}

void CMDeviceWall::CloseWnds(SCOPE_LIST& scopes) {
  if (scopes.empty()) return;
  const WallServices& services = manager_.Services();
  IProcessorMgr& processors = *services.processors;
  RESULT_PAIR batch = wallcode::kOk;
  processors.BeginBatch(batch);
  {
    std::lock_guard finder(*services.finder);
    for (auto& scope : scopes) {
      ProcessorFlagStep(processors, scope->release.map1, scope->deviceItems);
      CloseProcessorWnd(processors, *scope, {});
    }
  }
  processors.EndBatch(batch, 0, true);
  VMSG_LIST messages;
  {
    std::lock_guard finder(*services.finder);
    std::unique_lock list(wndMgr_);
    for (auto& scope : scopes) {
      if (IsScopeGood(*scope)) {
        ReleaseScopeWndRoutes(services, *scope);
        if (!scope->release.map6.empty()) services.controllers->Release(scope->release.map6);
        PostWndClosedMsg(*scope, Name(), messages);
      } else if (scope->window) {
        // A window its devices did not close stays on the wall.
        wndMgr_.AddWnd(std::move(scope->window));
      }
    }
  }
  PostWndMsgList(*services.poster, messages);
}

void CMDeviceWall::OnDevicesDeleted(const LORQ_RESOURCE_LIST& resources) {
  SCOPE_LIST scopes;
  {
    std::unique_lock list(wndMgr_);
    auto& windows = wndMgr_.Windows();
    for (auto window = windows.begin(); window != windows.end();) {
      const bool uses = std::any_of(resources.begin(), resources.end(), [&](const auto& resource) {
        return resource && WndRoutesUseDevice(**window, resource->oid);
      });
      if (!uses) {
        ++window;
        continue;
      }
      scopes.push_back(MakeCloseScope(std::move(*window)));
      window = windows.erase(window);
    }
    wndMgr_.SyncToKIR();
  }
  CloseWnds(scopes);
}
