// Clearing a wall and closing the windows of deleted devices. The windows leave the list and are
// forgotten with their routes freed; the release of what they held on their devices is left to the
// window-operation scopes.
#include <algorithm>

#include "core/type_codes.h"
#include "server/default_options.h"
#include "wall/cube_sdk_dll.h"
#include "wall/multi_wall.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/wall.h"
#include "wall/wall_codes.h"
#include "wall/wnd_messages.h"

namespace {

const WND_KIND_SET kWallWndKinds{wndtype::kLsp, wndtype::kDsp, wndtype::kDnp, wndtype::kDap, wndtype::kDvp};

bool UsesAnyDevice(const INNER_LORQ_WINDOW& window, const std::set<std::string>& devices) {
  for (const SPATH_ROAD& road : window.spathroad) {
    if (devices.count(road.src.oid) || devices.count(road.dest.oid)) return true;
    for (const SPATH_ROUTING& hop : road.routing) {
      if (devices.count(hop.oid)) return true;
    }
  }
  return false;
}

// Takes the windows that match off the list, in list order.
template <class Match>
std::vector<std::unique_ptr<INNER_LORQ_WINDOW>> TakeWnds(CWallWndMgr& list, Match match) {
  std::vector<std::unique_ptr<INNER_LORQ_WINDOW>> taken;
  auto& windows = list.Windows();
  for (auto window = windows.begin(); window != windows.end();) {
    if (match(**window)) {
      taken.push_back(std::move(*window));
      window = windows.erase(window);
    } else {
      ++window;
    }
  }
  return taken;
}

}  // namespace

void CWall::FreeWndRoutes(INNER_LORQ_WINDOW& window) {
  if (!window.routesInUse) return;
  const WallServices& services = manager_.Services();
  std::lock_guard finder(*services.finder);
  if (!services.finder->IsEnabled()) return;
  // The split outputs' processor hops count one use less while the window is open.
  if (!window.displayRoutes.empty()) services.routes->SetRoutesInUse(window.displayRoutes, nullptr, false);
  services.routes->SetRoutesInUse(window.spathroad, nullptr, true);
}

void CWall::ForgetClosedWnds(std::vector<std::unique_ptr<INNER_LORQ_WINDOW>>& windows, const std::string& wallOid,
                             WND_RESULT_LIST* results, VMSG_LIST& messages, bool closedMessages) {
  for (auto& window : windows) {
    FreeWndRoutes(*window);
    if (results) {
      WND_OPRESULT_WINDOW_STATUSTREE result;
      result.status = wallcode::kOk;
      result.handle = window->handle;
      result.window = ReportedBaseCopy(*window);
      results->push_back(std::move(result));
    }
    if (closedMessages) messages.push_back(BuildCloseWndMsg(wallOid, *window));
  }
  windows.clear();
}

RESULT_PAIR CWall::ClearWall(WND_RESULT_LIST& results) {
  const auto wall = WallResource();
  if (!wall) return wallcode::kOk;
  const WallServices& services = manager_.Services();
  std::unique_lock operation(manager_.WndOperationLock());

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
  messages.push_back(BuildClearWndMsg(wall->oid, kWallWndKinds));
  {
    const WndChangeLock change = LockWndsForChange();
    auto taken = TakeWnds(wndMgr_, [](const INNER_LORQ_WINDOW& window) { return kWallWndKinds.count(window.type) != 0; });
    wndMgr_.SyncToKIR();
    ForgetClosedWnds(taken, wall->oid, &results, messages, false);
  }
  PostWndMsgList(*services.poster, messages);
  return wallcode::kOk;
}

void CWall::CloseDeviceWnds(const LORQ_RESOURCE_LIST& devices) {
  std::set<std::string> names;
  for (const auto& device : devices) {
    if (device) names.insert(device->oid);
  }
  if (names.empty()) return;
  const std::string wallOid = GetWallId();
  VMSG_LIST messages;
  {
    const WndChangeLock change = LockWndsForChange();
    auto taken = TakeWnds(wndMgr_, [&](const INNER_LORQ_WINDOW& window) { return UsesAnyDevice(window, names); });
    if (taken.empty()) return;
    wndMgr_.SyncToKIR();
    ForgetClosedWnds(taken, wallOid, nullptr, messages, true);
  }
  PostWndMsgList(*manager_.Services().poster, messages);
}
