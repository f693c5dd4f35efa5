// The route work of a move before any device is told: the windows to move leave the list into move scopes,
// each is placed at its new rectangle and gets routes there (windows in the way make room when the option
// allows), while its old routes stay reserved; one window without a route undoes the whole move.
#include <algorithm>

#include "core/string_utils.h"
#include "core/type_codes.h"
#include "platform/text.h"
#include "server/default_options.h"
#include "server/local_admin_user.h"
#include "wall/multi_wall.h"
#include "wall/spath_finder.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_messages.h"
#include "wall/wnd_move_scope.h"
#include "wall/wnd_preemption.h"

namespace {

using MOVE_SCOPE_PTR = std::unique_ptr<MOVE_LORQ_WINDOW_SCOPED>;
using MOVE_SCOPE_LIST = std::vector<MOVE_SCOPE_PTR>;

// Fits the rectangle into the area of the wall's processor block that the window's first road ends on.
// False when the wall lists no such processor or its area is empty.
bool FitIntoProcessorArea(const WALL_RESOURCE& wall, const SPATH_ROAD& road, WND_RECT& rect) {
  const std::string_view processor = SkipBarPrefix(road.dest.oid);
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

// Application and stream windows whose routes a move keeps: only their rectangle changes.
bool KeepsRoutesOnMove(const CWall& wall, const INNER_LORQ_WINDOW& window) {
  return (window.type == wndtype::kDap && !wall.IsMultiAppSignal(window.spathroad)) ||
         (window.type == wndtype::kDvp && window.spathroad.front().src.oid.empty());
}

}  // namespace

// One move's windows between their leaving the list and their device work.
class CWall::MovePlan {
 public:
  MovePlan(CWall& wall, const INNER_ONLINE_USER_RESOURCE* user, WND_RESULT_LIST& results)
      : wall_(wall), services_(wall.manager_.Services()), layout_(wall.Layout()), user_(user), results_(results) {}

  // A locked or unknown window refuses the whole move: it is reported, and the other windows go back to the
  // end of the list with 0x3009, in the order of the moves; nothing is moved. True when refused.
  bool RefuseLockedOrUnknown(const std::vector<WND_MOVE_TARGET>& moves) {
    bool refused = false;
    for (const WND_MOVE_TARGET& move : moves) {
      const auto found = OnList(move.handle);
      if (found == Windows().end()) {
        INNER_CREATE_WND_PARAM missing;
        missing.handle = move.handle;
        AppendWndStatusResult(missing, wallcode::Result(wallcode::kWndNotOnWall), results_);
        refused = true;
      } else if (IsWndLocked(**found)) {
        AppendWndStatusResultOfWnd(**found, wallcode::Result(wallcode::kWndLocked), results_);
        refused = true;
      }
    }
    if (!refused) return false;
    std::vector<std::unique_ptr<INNER_LORQ_WINDOW>> taken;
    for (const WND_MOVE_TARGET& move : moves) {
      const auto found = OnList(move.handle);
      if (found == Windows().end() || IsWndLocked(**found)) continue;
      AppendWndStatusResultOfWnd(**found, wallcode::Result(wallcode::kOperationRefused), results_);
      taken.push_back(std::move(*found));
      Windows().erase(found);
    }
    for (auto& window : taken) Windows().push_back(std::move(window));
    wall_.wndMgr_.SyncToKIR();
    return true;
  }

  // Each window leaves the list into a move scope: one whose routes stay goes straight to the processor
  // moves, any other is placed at its new rectangle and waits for routes there. Refused windows stay.
  void TakeMovedWnds(const std::vector<WND_MOVE_TARGET>& moves) {
    for (const WND_MOVE_TARGET& move : moves) {
      const auto found = OnList(move.handle);
      if (found == Windows().end()) continue;  // named twice
      INNER_LORQ_WINDOW& window = **found;
      if (window.spathroad.empty()) {
        AppendWndStatusResultOfWnd(window, wallcode::Result(wallcode::kWndWithoutRoutes), results_);
        continue;
      }
      if (KeepsRoutesOnMove(wall_, window)) {
        TakeWithItsRoutes(found, move.wndrect);
      } else {
        TakeForNewRoutes(found, move.wndrect);
      }
    }
  }

  bool NothingToMove() const { return routeWork_.empty() && processorMoves_.empty(); }

  // Routes to the new places; the old ones stay reserved until the move is kept or undone. The roads found
  // are added to routed. True while windows still lack a route.
  bool RouteMoves(SPATH_ROAD_LIST& routed) {
    for (auto scope = routeWork_.begin(); scope != routeWork_.end();) {
      MOVE_LORQ_WINDOW_SCOPED& moved = **scope;
      const bool processorWnd = kProcessorWndKinds.count(moved.window->type) != 0;
      FreeMovedWndRoutes(services_, moved);
      SPATH_ROAD_LIST found;
      RESULT_PAIR searched = wallcode::kOk;
      if (!moved.targets.empty()) {
        SPATH_TARGET_LIST targets;
        for (const MOVE_SWITCH_POINT& point : moved.switchPoints) targets.push_back({point.device, point.port, false, point.type});
        searched = services_.finder->IsEnabled()
                       ? services_.finder->FindRoutes(targets, found, moved.targets, moved.window->enablemark)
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
      ReserveMovedRoutes(services_, *layout_, moved, std::move(found), processorWnd);
      ReconcileMoveScope(moved);
      (processorWnd ? processorMoves_ : unitMoves_).push_back(std::move(*scope));
      scope = routeWork_.erase(scope);
    }
    return !routeWork_.empty();
  }

  // Windows in the way of the moves still without a route make room, as for opening; a locked window never
  // does, nor one whose owner outranks the user (null: the local operator).
  void MakeRoom() {
    if (routeWork_.empty() || !wall_.manager_.Options().Preemptive()) return;
    SPATH_ROAD_LIST routed;
    bool lacking = true;
    const PreemptionSteps steps{[&] { return lacking = RouteMoves(routed); },
                                [&] { return lacking ? SPATH_ROAD_LIST() : routed; }};
    PreemptionRules rules;
    rules.skipLocked = true;
    const INNER_ONLINE_USER_RESOURCE* user = user_ ? user_ : LocalAdminUser().get();
    if (PreemptWndsForRoutes(services_, wall_.wndMgr_, user, rules, lacking, steps, lists_.closed)) {
      for (auto& scope : routeWork_) scope->failures.push_back(wallcode::Result(wallcode::kOwnerOutranks));
    }
  }

  bool Lacking() const { return !routeWork_.empty(); }

  // One window without a route undoes the whole move: it reports what it met (or 0x3007), every other
  // window 0x3009, and all go back to the list with their old routes.
  RESULT_PAIR Undo() {
    for (auto& scope : routeWork_) {
      RollbackMoveScopeRoutes(services_, *scope);
      scope->status->status = scope->failures.empty() ? wallcode::Result(wallcode::kNoRouteOrPlace) : scope->failures.back();
      AppendScopeResult(*scope, results_);
      wall_.wndMgr_.AddWnd(std::move(scope->window));
    }
    for (MOVE_SCOPE_LIST* list : {&processorMoves_, &unitMoves_}) {
      for (auto& scope : *list) {
        RollbackMoveScopeRoutes(services_, *scope);
        scope->status->status = wallcode::Result(wallcode::kOperationRefused);
        AppendScopeResult(*scope, results_);
        wall_.wndMgr_.AddWnd(std::move(scope->window));
      }
    }
    wall_.wndMgr_.SyncToKIR();
    return wallcode::Result(wallcode::kOperationRefused);
  }

  // The moves ready for their devices, and the windows closed to make room.
  MoveLists& Ready() {
    for (auto& scope : processorMoves_) lists_.processorMoves.push_back(std::move(scope));
    for (auto& scope : unitMoves_) lists_.unitMoves.push_back(std::move(scope));
    processorMoves_.clear();
    unitMoves_.clear();
    return lists_;
  }

 private:
  using WndIterator = WND_OWNER_LIST::iterator;

  WND_OWNER_LIST& Windows() { return wall_.wndMgr_.Windows(); }
  WndIterator OnList(std::int32_t id) {
    return std::find_if(Windows().begin(), Windows().end(), [&](const auto& window) { return window->handle == id; });
  }

  // The rectangle is fitted into the processor's area; the routes stay as they are.
  void TakeWithItsRoutes(WndIterator found, WND_RECT rect) {
    INNER_LORQ_WINDOW& window = **found;
    if (!layout_->wall || !FitIntoProcessorArea(*layout_->wall, window.spathroad.front(), rect)) {
      AppendWndStatusResultOfWnd(window, wallcode::Result(wallcode::kPlacementRefused), results_);
      return;
    }
    auto scope = std::make_unique<MOVE_LORQ_WINDOW_SCOPED>(rect);
    scope->oldRoads = window.spathroad;
    scope->oldDisplayRoutes = window.displayRoutes;
    scope->oldRoutesInUse = window.routesInUse;
    scope->status->status = wallcode::kOk;
    scope->status->handle = window.handle;
    scope->status->window = ReportedBaseCopy(window);
    scope->window = std::move(*found);
    Windows().erase(found);
    processorMoves_.push_back(std::move(scope));
  }

  // The new rectangle is placed on the wall's devices as for opening; the scope works out the devices and
  // route targets of the new place.
  void TakeForNewRoutes(WndIterator found, WND_RECT rect) {
    INNER_LORQ_WINDOW& window = **found;
    std::set<std::string> covered;
    const bool app = window.type == wndtype::kDap && wall_.IsMultiAppSignal(window.spathroad);
    wall_.ClampWndRect(rect);
    if (wall_.PlaceWnd(app, window.type, rect, covered).Failed()) {
      AppendWndStatusResultOfWnd(window, wallcode::Result(wallcode::kPlacementRefused), results_);
      return;
    }
    auto scope = std::make_unique<MOVE_LORQ_WINDOW_SCOPED>(rect);
    scope->targets = covered;
    std::unique_ptr<INNER_LORQ_WINDOW> taken = std::move(*found);
    const DeviceModelLookup model = [this](std::int32_t type, const std::string& oid) {
      return wall_.manager_.GetDeviceModel(type, oid);
    };
    const RESULT_PAIR prepared = PrepareMoveScope(model, *scope, taken, kProcessorWndKinds.count(taken->type) != 0);
    if (prepared.Failed()) {
      *found = std::move(taken);
      AppendWndStatusResultOfWnd(**found, prepared, results_);
      return;
    }
    Windows().erase(found);
    routeWork_.push_back(std::move(scope));
  }

  CWall& wall_;
  const WallServices& services_;
  const std::shared_ptr<const WallLayout> layout_;
  const INNER_ONLINE_USER_RESOURCE* user_;
  WND_RESULT_LIST& results_;
  MOVE_SCOPE_LIST routeWork_;
  MOVE_SCOPE_LIST processorMoves_;
  MOVE_SCOPE_LIST unitMoves_;
  MoveLists lists_;
};

RESULT_PAIR CWall::MoveWndsFromView(WND_RESULT_LIST& results, const std::vector<WND_MOVE_TARGET>& moves,
                                    const INNER_ONLINE_USER_RESOURCE* user) {
  const WndChangeLock change = LockOperationAndWnds();
  std::lock_guard finder(*manager_.Services().finder);
  MovePlan plan(*this, user, results);
  if (plan.RefuseLockedOrUnknown(moves)) return wallcode::Result(wallcode::kOperationRefused);
  plan.TakeMovedWnds(moves);
  if (plan.NothingToMove()) {
    wndMgr_.SyncToKIR();
    return wallcode::kPartly;
  }
  SPATH_ROAD_LIST routed;
  plan.RouteMoves(routed);
  plan.MakeRoom();
  if (plan.Lacking()) return plan.Undo();
  return ExecMoveWnds(plan.Ready(), results);
}
