#include "wall/wall_modes.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "core/scene_roads.h"
#include "core/type_codes.h"
#include "server/local_admin_user.h"
#include "wall/mdevice_wall.h"
#include "wall/multi_wall.h"
#include "wall/spath_finder.h"
#include "wall/wall.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wall_services.h"
#include "wall/wnd_messages.h"
#include "wall/wnd_scope.h"

namespace {

// A close list asks for its whole class when it holds -1.
WND_ID_SET CloseAllMarker(const std::set<std::uint32_t>& list) {
  return list.count(0xFFFFFFFFu) ? WND_ID_SET{-1} : WND_ID_SET{};
}

bool ComesLast(const MODE_WINDOW& window) { return window.cube == 1 && window.loop != 0; }

// The scene part's windows as the requests that open them, in their order of opening: windows looped through
// other units after the others, the most looped first.
WND_REQUEST_LIST ModeRequests(const MODE_WND_DATA& part, const MODE_RESOURCE& scene) {
  std::vector<const MODE_WINDOW*> ordered;
  for (const MODE_WINDOW& window : part.window) ordered.push_back(&window);
  std::stable_sort(ordered.begin(), ordered.end(), [](const MODE_WINDOW* a, const MODE_WINDOW* b) {
    if (ComesLast(*a) != ComesLast(*b)) return !ComesLast(*a);
    return !ComesLast(*a) && a->loop > b->loop;
  });
  WND_REQUEST_LIST requests;
  for (const MODE_WINDOW* window : ordered) {
    INNER_CREATE_WND_PARAM& request = requests.emplace_back();
    request.index = static_cast<std::int32_t>(requests.size() - 1);
    request.paramfile = window->paramfile;
    request.groupid = window->groupid;
    request.type = window->type;
    request.wndrect = window->wndrect;
    request.spathroad = window->spathroad;
    request.WallDesktopmode = window->WallDesktopmode;
    request.modeid = scene.oid;
    request.zorder = window->zorder;
  }
  return requests;
}

// A scene over several walls opens them one after another, each wall's opening telling the device controllers of
// its own matrices before its first switch: they are told of every wall's first, so that what they wait for (a
// connect) is begun for all of them together, and matrices that take no connection (a rack switched off) hold the
// scene once, not once a wall. On one wall its opening tells of them in time.
void ReachSceneMatrices(CWall& wall, const MODE_RESOURCE& scene) {
  const auto otherWall = [&](const MODE_SUBWALL_ITEM& part) {
    std::shared_ptr<CWall> other = part.wallid.empty() ? nullptr : wall.Manager().GetWall(part.wallid);
    return other.get() == &wall ? nullptr : other;
  };
  if (std::none_of(scene.slavemode.begin(), scene.slavemode.end(), otherWall)) return;
  DEVICE_SWITCH_MAP matrices;
  wall.CollectModeMatrices(scene, scene, matrices);
  for (const MODE_SUBWALL_ITEM& part : scene.slavemode) {
    if (const std::shared_ptr<CWall> other = otherWall(part)) {
      std::shared_lock engine(other->Lock());
      other->CollectModeMatrices(part, scene, matrices);
    } else if (part.wallid.empty() || wall.Manager().GetWall(part.wallid)) {
      wall.CollectModeMatrices(part, scene, matrices);
    }
  }
  if (!matrices.empty()) wall.Manager().Services().controllers->Reach(matrices);
}

}  // namespace

MODE_WINDOW ModeWindowOf(const LORQ_BASE_WINDOW& window) {
  MODE_WINDOW scene;
  static_cast<LORQ_BASE_WINDOW&>(scene) = window;
  // A scene keeps the sources of the routes, and from the unit interfaces they pass how many units the
  // window spans (cube) and through how many other units it is looped (loop), which orders its opening.
  SummariseSceneRoads(scene.cube, window.spathroad, window.type, scene.spathroad, scene.loop);
  return scene;
}

RESULT_PAIR ApplyWallMode(CWall& wall, const INNER_ONLINE_USER_RESOURCE* user, const MODE_RESOURCE& scene,
                          WND_RESULT_LIST& results, WND_RESULT_LIST& discard) {
  ReachSceneMatrices(wall, scene);
  const RESULT_PAIR result = wall.ApplyModeWnds(scene, user, scene, results, discard);
  for (const MODE_SUBWALL_ITEM& part : scene.slavemode) {
    WND_RESULT_LIST partResults, partDiscard;
    if (part.wallid.empty()) {
      wall.ApplyModeWnds(part, user, scene, partResults, partDiscard);
      continue;
    }
    const std::shared_ptr<CWall> other = wall.Manager().GetWall(part.wallid);
    if (!other) continue;
    if (other.get() == &wall) {
      wall.ApplyModeWnds(part, user, scene, partResults, partDiscard);
      continue;
    }
    std::shared_lock engine(other->Lock());
    other->ApplyModeWnds(part, user, scene, partResults, partDiscard);
  }
  return result;
}

RESULT_PAIR CWall::ApplyModeWnds(const MODE_WND_DATA& part, const INNER_ONLINE_USER_RESOURCE* user,
                                 const MODE_RESOURCE& scene, WND_RESULT_LIST& results, WND_RESULT_LIST& discard) {
  WND_REQUEST_LIST requests = ModeRequests(part, scene);
  WND_ID_SET close;
  CollectModeCloseIds(part, scene, close);
  if (requests.empty() && close.empty()) return wallcode::kOk;
  return OpenWndsLocked(user, requests, close, results, discard, manager_.Options().ShowAllWndWhenApplyMode());
}

void CWall::CollectModeCloseIds(const MODE_WND_DATA& part, const MODE_RESOURCE& scene, WND_ID_SET& close) {
  const std::int32_t desktop = scene.desktopmode ? 1 : 0;
  const std::int32_t filter = scene.closeDesktopType == desktop ? desktop : kEveryDesktopMode;
  {
    std::shared_lock list(wndMgr_);
    wndMgr_.CollectWndIdsByKind(filter, part.closedwndtype, close);
    wndMgr_.CollectWndIdsInRects(part.cleararea, filter, close);
  }
  // The multi-device wall's windows are read under that wall's own lock.
  CWallWndMgr& mdevices = manager_.MDeviceWall().WndMgr();
  std::shared_lock list(mdevices);
  mdevices.CollectAudioWndIds(CloseAllMarker(part.ModeMDeviceAudioClose), CloseAllMarker(part.ModeMDeviceVideoClose),
                              close);
}

void CWall::CollectModeMatrices(const MODE_WND_DATA& part, const MODE_RESOURCE& scene, DEVICE_SWITCH_MAP& out) {
  // The windows it closes, on this wall and the multi-device wall, release what their roads pass.
  WND_ID_SET close;
  CollectModeCloseIds(part, scene, close);
  for (CWallWndMgr* windows : {&wndMgr_, &manager_.MDeviceWall().WndMgr()}) {
    std::shared_lock list(*windows);
    for (const auto& window : windows->Windows()) {
      if (close.count(window->handle)) AddRoadMatrices(window->spathroad, out);
    }
  }
  // Its windows switch what the roads found for them now pass: the opening finds the same, unless the windows
  // before them took a road another matrix would take instead, which is then connected when it switches.
  const WallServices& services = manager_.Services();
  std::lock_guard finder(*services.finder);
  if (!services.finder->IsEnabled()) return;
  for (INNER_CREATE_WND_PARAM& request : ModeRequests(part, scene)) {
    if (!kUnitWndKinds.count(request.type) && !kProcessorWndKinds.count(request.type)) continue;
    if (PlaceOpenRequest(request).Failed()) continue;
    SPATH_ROAD_LIST roads;
    if (services.finder->FindRoutes(request.routeTargets, roads, request.coveredDevices, request.enablemark).Failed()) {
      continue;
    }
    AddRoadMatrices(roads, out);
  }
}

void CWall::CollectModeWnds(std::vector<MODE_WINDOW>& out) {
  const auto layout = Layout();
  std::shared_lock list(wndMgr_);
  for (const auto& window : wndMgr_.Windows()) {
    if (window->type == wndtype::kDap || window->type == wndtype::kDvp) {
      const bool sourced = window->srcname.empty() && !window->spathroad.empty() &&
                           !window->spathroad.front().src.oid.empty();
      const WALL_RESOURCE* wall = layout->wall.get();
      const bool inside = wall && window->wndrect.left >= 0 && window->wndrect.top >= 0 &&
                          std::int64_t{window->wndrect.left} + window->wndrect.width <=
                              std::int64_t{wall->column} * wall->unitwidth &&
                          std::int64_t{window->wndrect.top} + window->wndrect.height <=
                              std::int64_t{wall->row} * wall->unitheight;
      if (!sourced || !inside) continue;
    }
    out.push_back(ModeWindowOf(*window));
  }
}

RESULT_PAIR CWall::LockWndList(std::unique_ptr<CWallWndListLock>& holder) {
  holder.reset();
  holder = std::make_unique<CWallWndListLock>(GetWallId(), wndMgr_);
  return wallcode::kOk;
}

RESULT_PAIR CMultiWall::ApplySceneToWall(const MODE_RESOURCE& scene) {
  // A scene for a wall this manager does not hold is refused; it never lands on some other wall.
  const std::shared_ptr<CWall> wall = GetWall(scene.wallid);
  if (!wall) return wallcode::Result(wallcode::kUnknownWall);
  std::shared_lock engine(wall->Lock());
  WND_RESULT_LIST results, discard;
  return ApplyWallMode(*wall, LocalAdminUser().get(), scene, results, discard);
}

void CMultiWall::CollectAllWallWindows(MODE_RESOURCE& scene) const {
  const auto walls = Walls();
  bool first = true;
  for (const auto& [oid, wall] : *walls) {
    if (first) {
      scene.wallid = wall->GetWallId();
      wall->CollectModeWnds(scene.window);
      first = false;
      continue;
    }
    MODE_SUBWALL_ITEM& part = scene.slavemode.emplace_back();
    part.wallid = oid;
    wall->CollectModeWnds(part.window);
  }
}
