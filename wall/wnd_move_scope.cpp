/*
 * Handles the routes of a window that moves to a new place. PrepareMoveScope saves the old routes,
 * works out the points to search from and takes the window into the scope; the later steps use
 * scope.window, so it must have succeeded first. RebuildMovedRoutes joins the found routes to the
 * parts that were kept. FreeMovedWndRoutes and ReserveMovedRoutes then change what is in use, and
 * RollbackMoveScopeRoutes puts the old state back. The marks oldRoutesFreed and newRoutesReserved
 * tell these steps what has been done so far.
 */
#include "wall/wnd_move_scope.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "core/type_codes.h"
#include "platform/text.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/wall_codes.h"
#include "wall/wall_services.h"
#include "wall/wnd_messages.h"

// Orders the keys of keptParts. The device type is not compared, so a point from StartOf, which
// has type 0, still finds the entry stored with a real type.
bool operator<(const MOVE_SWITCH_POINT& a, const MOVE_SWITCH_POINT& b) {
  return std::tie(a.device, a.port, a.input) < std::tie(b.device, b.port, b.input);
}

// Compares the same fields as operator<, so the duplicate test in AddSwitchPoint and the keys of
// keptParts agree.
bool operator==(const MOVE_SWITCH_POINT& a, const MOVE_SWITCH_POINT& b) {
  return std::tie(a.device, a.port, a.input) == std::tie(b.device, b.port, b.input);
}

// The empty window made here is a placeholder until PrepareMoveScope moves the real one in.
MOVE_LORQ_WINDOW_SCOPED::MOVE_LORQ_WINDOW_SCOPED(const WND_RECT& newPlace)
    : NEW_LORQ_WINDOW_SCOPED(std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>(), std::make_unique<INNER_LORQ_WINDOW>()),
      place(newPlace) {}

namespace {

// Processors whose windows keep the hops in front of them when they move.
bool MovesOutputByOutput(const std::string& model) {
  for (const char* family : {"Morvane Zav5000", "Morvane Zav5400", "Morvane Wux", "Morvane Wux5000", "Morvane TW5000"}) {
    // The family may stand anywhere in the model text, in upper or lower case.
    if (platform::FindNoCase(model, family) != std::string::npos) return true;
  }
  return false;
}

// Keeps the points unique and in the order in which they were first met.
void AddSwitchPoint(MOVE_LORQ_WINDOW_SCOPED& scope, const MOVE_SWITCH_POINT& point) {
  if (std::find(scope.switchPoints.begin(), scope.switchPoints.end(), point) == scope.switchPoints.end()) {
    scope.switchPoints.push_back(point);
  }
}

// Cuts each road at its first distributor or output-by-output processor, counted from the source.
// The hops before the cut are kept, and the new search starts at the input of the hop at the cut.
// For a road source, matrix, processor input 3, the point is the processor's input 3 and the kept
// part is the matrix.
void PrepareKeepingUpstream(const DeviceModelLookup& model, MOVE_LORQ_WINDOW_SCOPED& scope,
                            const INNER_LORQ_WINDOW& window, const std::set<std::string>& working) {
  const auto isDistributor = [](const SPATH_ROUTING& hop) { return hop.type == restype::kBhProcDistributor; };
  const bool perOutput = !window.spathroad.empty() && std::any_of(window.spathroad.front().routing.begin(),
                                                                   window.spathroad.front().routing.end(), isDistributor);
  for (const SPATH_ROAD& road : window.spathroad) {
    const bool sourceKnown = std::any_of(scope.sources.begin(), scope.sources.end(),
                                         [&](const SPATH_ROAD_END& source) { return source.oid == road.src.oid; });
    if (!sourceKnown) scope.sources.push_back(road.src);
    const auto hop = std::find_if(road.routing.begin(), road.routing.end(), [&](const SPATH_ROUTING& h) {
      return isDistributor(h) || (h.type == restype::kProcessor && MovesOutputByOutput(model(restype::kProcessor, h.oid)));
    });
    std::optional<MOVE_SWITCH_POINT> point;
    if (hop != road.routing.end()) {
      point = MOVE_SWITCH_POINT{hop->oid, hop->inport, true, hop->type};
    } else if (road.dest.type != 0) {
      point = MOVE_SWITCH_POINT{road.dest.oid, road.dest.channel, true, road.dest.type};
    }
    if (perOutput) {
      scope.outputRoutes.push_back(SplitOutputOf(road));
    } else if (working.count(road.dest.oid)) {
      // This device is already reached, so it needs no new search. The test uses the untouched
      // working set, so a second road to the same device is kept as well.
      scope.targets.erase(road.dest.oid);
      scope.keptRoads.push_back(road);
    }
    if (!point) continue;
    // Roads through the same point share one entry: two roads into one processor input give one
    // switch point and two kept parts.
    const auto [entry, added] = scope.keptParts.try_emplace(*point);
    if (added) scope.switchPoints.push_back(*point);
    entry->second.push_back({road, {road.routing.begin(), hop}});
  }
}

// Starts from the sources and keeps the present roads only if they suit the new place as a whole.
// With targets A and B, roads to A and B leave no targets and both roads are kept; a road to A
// alone leaves B, so both targets are restored and nothing is kept.
void PrepareFromSources(MOVE_LORQ_WINDOW_SCOPED& scope, const INNER_LORQ_WINDOW& window,
                        const std::set<std::string>& original) {
  std::set<std::string> working = original;
  for (const SPATH_ROAD& road : window.spathroad) {
    if (road.src.type != 0) AddSwitchPoint(scope, {road.src.oid, road.src.channel, false, road.src.type});
    // An empty working set means that keeping roads is ruled out; the loop goes on only to collect
    // the remaining sources.
    if (working.empty()) continue;
    if (working.count(road.dest.oid)) {
      scope.targets.erase(road.dest.oid);
      scope.keptRoads.push_back(road);
    } else {
      // Roads are kept only when every one ends on the new place and reaches all of it.
      scope.targets = working;
      scope.keptRoads.clear();
      working.clear();
    }
  }
  if (!scope.targets.empty() && !working.empty()) {
    scope.targets = working;
    scope.keptRoads.clear();
  }
  // No road names a source, so the search starts at the first hops instead: at the input, or at
  // the output if the input is -1.
  if (scope.switchPoints.empty()) {
    for (const SPATH_ROAD& road : window.spathroad) {
      if (road.routing.empty()) continue;
      const SPATH_ROUTING& hop = road.routing.front();
      if (hop.inport != -1) {
        AddSwitchPoint(scope, {hop.oid, hop.inport, true, hop.type});
      } else if (hop.outport != -1) {
        AddSwitchPoint(scope, {hop.oid, hop.outport, false, hop.type});
      }
    }
  }
  // Roads that are not in use are not kept, so the whole new place is searched again.
  if (!window.routesInUse) {
    scope.targets = original;
    scope.keptRoads.clear();
  }
}

// The point a found route starts from: its first hop's input, else its source.
std::optional<MOVE_SWITCH_POINT> StartOf(const SPATH_ROAD& route) {
  if (!route.routing.empty()) return MOVE_SWITCH_POINT{route.routing.front().oid, route.routing.front().inport, true, 0};
  // Kept parts are stored under input points only, so a route starting at a source never matches
  // one.
  if (route.src.type != 0) return MOVE_SWITCH_POINT{route.src.oid, route.src.channel, false, 0};
  return std::nullopt;
}

void ClearGroup(SCOPE_SWITCH_GROUP& group) {
  group.Reset();
  group.map5.clear();
  group.ports.reset();
  group.controllerReleased = false;
}

}  // namespace

// The window is taken over only in the last step, so on an error the caller still owns it. The
// scope's own lists, and possibly its targets, have changed by then.
RESULT_PAIR PrepareMoveScope(const DeviceModelLookup& model, MOVE_LORQ_WINDOW_SCOPED& scope,
                             std::unique_ptr<INNER_LORQ_WINDOW>& window, bool keepUpstream) {
  if (keepUpstream && !window->routesInUse) return wallcode::Result(wallcode::kRoutesNotOccupied);
  scope.switchPoints.clear();
  scope.keptParts.clear();
  scope.keptRoads.clear();
  scope.sources.clear();
  scope.outputRoutes.clear();
  // The helpers erase from scope.targets while testing against the full set, so they need this
  // copy.
  const std::set<std::string> original = scope.targets;
  if (keepUpstream) {
    PrepareKeepingUpstream(model, scope, *window, original);
  } else {
    PrepareFromSources(scope, *window, original);
  }
  if (scope.switchPoints.empty()) return wallcode::Result(wallcode::kNoRouteTarget);
  // Saved before the window changes, because FreeMovedWndRoutes and RollbackMoveScopeRoutes
  // restore the window from these fields.
  scope.oldRoads = window->spathroad;
  scope.oldDisplayRoutes = window->displayRoutes;
  scope.oldRoutesInUse = window->routesInUse;
  scope.status->status = wallcode::kOk;
  scope.status->handle = window->handle;
  scope.status->window = ReportedBaseCopy(*window);
  scope.window = std::move(window);
  return wallcode::kOk;
}

// Groups the complete roads by source and replaces found with them. If the search found nothing,
// the kept roads alone become the result; if nothing was kept, found stays as it is.
void RebuildMovedRoutes(const MOVE_LORQ_WINDOW_SCOPED& scope, SPATH_ROAD_LIST& found) {
  std::map<std::string, SPATH_ROAD_LIST> groups;  // by source OID
  // Found routes are put back in any result, so that a result never drops them.
  const bool rebuild = !found.empty() && (!scope.keptParts.empty() || !scope.keptRoads.empty());
  for (const SPATH_ROAD& route : found) {
    if (!rebuild) break;
    const auto start = StartOf(route);
    const auto entry = start ? scope.keptParts.find(*start) : scope.keptParts.end();
    if (entry == scope.keptParts.end()) {
      groups[route.src.oid].push_back(route);
      continue;
    }
    // Each found route serves every road that was cut at its start, so two kept parts and three
    // found routes from one point give six roads.
    for (const MOVE_KEPT_PART& part : entry->second) {
      SPATH_ROAD road = route;
      road.src = part.road.src;
      road.routing = part.upstream;
      road.routing.insert(road.routing.end(), route.routing.begin(), route.routing.end());
      if (!route.routing.empty()) {
        // The index is that of the first found hop, the one after the joint. Its input signal must
        // match what now feeds it: the last kept hop, or the source when no hop was kept.
        road.routing[part.upstream.size()].inportoutput =
            part.upstream.empty() ? part.road.src.channeloutput : part.upstream.back().outportoutput;
      }
      groups[part.road.src.oid].push_back(std::move(road));
    }
  }
  for (const SPATH_ROAD& road : scope.keptRoads) groups[road.src.oid].push_back(road);
  SPATH_ROAD_LIST result;
  const auto take = [&](std::map<std::string, SPATH_ROAD_LIST>::iterator group) {
    result.insert(result.end(), std::make_move_iterator(group->second.begin()), std::make_move_iterator(group->second.end()));
    groups.erase(group);
  };
  // Sources noted by PrepareKeepingUpstream come first, in the order of the old roads; the groups
  // left over follow by OID.
  for (const SPATH_ROAD_END& source : scope.sources) {
    const auto group = groups.find(source.oid);
    if (group != groups.end()) take(group);
  }
  while (!groups.empty()) take(groups.begin());
  if (!result.empty()) found = std::move(result);
}

// Undoes a reservation of new routes, if there is one, and then frees the old routes unless that
// has happened already. The mark oldRoutesFreed keeps a repeated call from freeing them twice.
void FreeMovedWndRoutes(const WallServices& services, MOVE_LORQ_WINDOW_SCOPED& scope) {
  INNER_LORQ_WINDOW& window = *scope.window;
  const bool enabled = services.finder->IsEnabled();
  if (scope.newRoutesReserved) {
    if (window.routesInUse && enabled) {
      if (!window.displayRoutes.empty()) services.routes->SetRoutesInUse(window.displayRoutes, nullptr, false);
      services.routes->SetRoutesInUse(window.spathroad, nullptr, true);
    }
    ClearGroup(scope.occupy);
    window.spathroad = scope.oldRoads;
    window.displayRoutes = scope.oldDisplayRoutes;
    // The old roads are back in the window but count as in use only if they were not freed
    // earlier; the test below relies on this.
    window.routesInUse = !scope.oldRoutesFreed && scope.oldRoutesInUse;
    scope.newRoutesReserved = false;
  }
  if (!scope.oldRoutesFreed && window.routesInUse && enabled) {
    ReleaseScopeWndRoutes(services, scope);
    window.routesInUse = false;
    scope.oldRoutesFreed = true;
  }
}

// Puts the new roads into the window and takes them into use. The old ones remain only in
// scope.oldRoads and scope.oldDisplayRoutes.
void ReserveMovedRoutes(const WallServices& services, const WallLayout& layout, MOVE_LORQ_WINDOW_SCOPED& scope,
                        SPATH_ROAD_LIST roads, bool processorWnd) {
  INNER_LORQ_WINDOW& window = *scope.window;
  window.spathroad = std::move(roads);
  window.displayRoutes.clear();
  if (processorWnd) SplitDistributorRoutes(layout, scope.place, window.spathroad, window.displayRoutes);
  window.routesInUse = services.finder->IsEnabled();
  ReoccupyScopeWndRoutes(services, scope);
  // Set even when the finder is disabled, so that a later rollback or free still handles the
  // window as changed.
  scope.newRoutesReserved = true;
}

// Matches the occupy group against the release group for these three members only.
void ReconcileMoveScope(MOVE_LORQ_WINDOW_SCOPED& scope) {
  ReconcileSwitchMaps(scope.occupy.map6, scope.release.map6);
  ReconcileSwitchMaps(scope.occupy.map1, scope.release.map1);
  ReconcilePortMaps(scope.occupy.ports, scope.release.ports);
}

// Returns the window to the state saved by PrepareMoveScope. Both groups are emptied first, so no
// entries of the abandoned move stay in them.
void RollbackMoveScopeRoutes(const WallServices& services, MOVE_LORQ_WINDOW_SCOPED& scope) {
  INNER_LORQ_WINDOW& window = *scope.window;
  ClearGroup(scope.occupy);
  ClearGroup(scope.release);
  if (scope.newRoutesReserved) {
    // Must come before the old roads are put back, while the window still holds the new ones.
    ReleaseScopeWndRoutes(services, scope);
    scope.newRoutesReserved = false;
  }
  window.spathroad = scope.oldRoads;
  window.displayRoutes = scope.oldDisplayRoutes;
  window.routesInUse = scope.oldRoutesInUse;
  // Old routes that were freed have to be occupied again, once the window holds them; if they were
  // never freed, they are still in use.
  if (scope.oldRoutesFreed) {
    ReoccupyScopeWndRoutes(services, scope);
    scope.oldRoutesFreed = false;
  }
}
