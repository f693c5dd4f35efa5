/*
 * Roads are cut at their first switch point, and newly found hops are later joined to the part
 * that was kept. One REROUTE_RECORD carries the state: it is built from the window, its upstream
 * hops are freed, and its keys steer the search. After that either ApplyReRoute installs the found
 * roads or RestoreReRouteUpstream takes the freed hops back. Applying empties the record, so a
 * further reroute needs a new one.
 */
#include "wall/wnd_reroute.h"

#include <algorithm>

#include "core/type_codes.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/wall_codes.h"
#include "wall/wall_services.h"

// Compared unsigned, an input of -1 sorts last, so SearchReRoute picks a real input of the same
// device before it.
bool operator<(const REROUTE_SWITCH_KEY& a, const REROUTE_SWITCH_KEY& b) {
  if (a.device != b.device) return a.device < b.device;
  return static_cast<std::uint32_t>(a.input) < static_cast<std::uint32_t>(b.input);
}

bool RerouteDestLess::operator()(const SPATH_ROAD_END& a, const SPATH_ROAD_END& b) const {
  if (a.oid != b.oid) return a.oid < b.oid;
  return static_cast<std::uint32_t>(a.channel) < static_cast<std::uint32_t>(b.channel);
}

namespace {

bool IsSwitchPoint(const SPATH_ROUTING& hop, bool dvsReplaced) {
  switch (hop.type) {
    case restype::kProcessor:
    case restype::kUnitInterface:
    case restype::kBhProcDistributor:
      return true;
    case restype::kDvs:
      return dvsReplaced;
    default:
      return false;
  }
}

// Freeing, restoring and applying all depend on these two conditions. They must not change between
// the steps, or a use would be given back that was never taken, or the reverse.
bool OccupiedRoutes(const WallServices& services, const REROUTE_RECORD& record) {
  return record.window->routesInUse && services.finder->IsEnabled();
}

}  // namespace

std::unique_ptr<REROUTE_RECORD> BuildReRouteRecord(INNER_LORQ_WINDOW& window, bool dvsReplaced) {
  auto record = std::make_unique<REROUTE_RECORD>();
  record->scope = std::make_unique<NEW_LORQ_WINDOW_SCOPED>(nullptr, nullptr);
  record->window = &window;
  for (const SPATH_ROAD& road : window.spathroad) {
    const auto point = std::find_if(road.routing.begin(), road.routing.end(),
                                    [&](const SPATH_ROUTING& hop) { return IsSwitchPoint(hop, dvsReplaced); });
    for (auto hop = road.routing.begin(); hop != point; ++hop) {
      SPATH_ROAD single;
      single.src = road.src;
      single.routing.push_back(*hop);
      record->upstream.push_back(std::move(single));
    }
    // Without a switch point all the road's hops have gone upstream. It gets no key, so
    // ApplyReRoute builds no successor for it.
    if (point == road.routing.end()) continue;
    const REROUTE_SWITCH_KEY key{point->oid, point->inport};
    record->keys.insert(key);
    // Roads with the same key and destination share one entry, and the later road's hops replace
    // the earlier ones.
    record->routes[key][road.dest].assign(point, road.routing.end());
  }
  return record;
}

void FreeReRouteUpstream(const WallServices& services, REROUTE_RECORD& record) {
  if (!OccupiedRoutes(services, record) || record.upstream.empty()) return;
  services.routes->SetRoutesInUse(record.upstream, &record.scope->release.view, true);
}

void RestoreReRouteUpstream(const WallServices& services, REROUTE_RECORD& record) {
  if (!OccupiedRoutes(services, record) || record.upstream.empty()) return;
  services.routes->SetRoutesInUse(record.upstream, nullptr, false);
}

RESULT_PAIR SearchReRoute(const WallServices& services, const REROUTE_RECORD& record,
                          const std::vector<SPATH_ROUTE_TARGET>& targets, bool fixedRoute, SPATH_ROAD_LIST& found) {
  if (!services.finder->IsEnabled()) return wallcode::Result(wallcode::kFinderDisabled);
  // The search takes one input per device; keys are ordered, so a device's lowest input is asked for.
  std::map<std::string, std::int32_t> channels;
  for (const REROUTE_SWITCH_KEY& key : record.keys) channels.emplace(key.device, key.input);
  return services.finder->FindInnerRoutes(targets, found, channels, fixedRoute);
}

void ApplyReRoute(const WallServices& services, SPATH_ROAD_LIST& found, REROUTE_RECORD& record) {
  INNER_LORQ_WINDOW& window = *record.window;
  SPATH_ROAD_LIST roads;
  for (const SPATH_ROAD& route : found) {
    const auto entry = record.routes.find({route.dest.oid, route.dest.channel});
    if (entry == record.routes.end()) continue;
    // One found route may serve several destinations: a key with two kept destinations yields two
    // roads that begin with the same found hops and differ behind the switch point.
    for (const auto& [destination, kept] : entry->second) {
      SPATH_ROAD& road = roads.emplace_back();
      road.src = route.src;
      road.dest = destination;
      road.routing = route.routing;
      road.routing.insert(road.routing.end(), kept.begin(), kept.end());
    }
  }
  const bool enabled = services.finder->IsEnabled();
  if (window.routesInUse && enabled) {
    // The old roads still contain the upstream hops. A hop used once went from 1 to 0 when it was
    // freed; it is raised to 1 here so that freeing the whole road brings it back to 0 and not
    // below.
    if (!record.upstream.empty()) services.routes->SetRoutesInUse(record.upstream, nullptr, false);
    services.routes->SetRoutesInUse(window.spathroad, nullptr, true);
  }
  if (enabled) {
    services.routes->SetRoutesInUse(roads, &record.scope->occupy.view, false);
    // Occupied now, whatever the window's routes were before: its close must free them.
    window.routesInUse = true;
  }
  record.routes.clear();
  record.keys.clear();
  record.upstream.clear();
  // Replaced last, since the old roads are still needed above to free their uses.
  window.spathroad = std::move(roads);
}
