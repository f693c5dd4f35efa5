#pragma once
// Re-routing a window in place: the window keeps every device from the first switching device of each road
// onwards (processor, unit interface, processor distributor, and a DVS when the option says so) and takes
// a new source in front of them. The record says, per switch key (the device and input where a new route
// must arrive), which destinations the window reaches through it with which hops, and holds the hops in
// front of the switch points, which the new routes replace.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/result_pair.h"
#include "core/window_records.h"
#include "core/window_requests.h"
#include "wall/wnd_scope.h"

struct WallServices;

// Where a new route must arrive. Ordered by name, then by input compared unsigned.
struct REROUTE_SWITCH_KEY {
  std::string device;
  std::int32_t input = -1;
};
bool operator<(const REROUTE_SWITCH_KEY& a, const REROUTE_SWITCH_KEY& b);

// Destination ends by OID, then by channel compared unsigned.
struct RerouteDestLess {
  bool operator()(const SPATH_ROAD_END& a, const SPATH_ROAD_END& b) const;
};

// Per switch key: each destination reached through it, with the hops kept from the switch point onwards.
using REROUTE_MAP =
    std::map<REROUTE_SWITCH_KEY, std::map<SPATH_ROAD_END, std::vector<SPATH_ROUTING>, RerouteDestLess>>;

struct REROUTE_RECORD {
  // Without window or result until the window takes a request; then it carries the window through the
  // operation. Its release view records the hops the new routes replace.
  std::unique_ptr<NEW_LORQ_WINDOW_SCOPED> scope;
  INNER_LORQ_WINDOW* window = nullptr;  // on the wall's list until it takes a request
  REROUTE_MAP routes;
  std::set<REROUTE_SWITCH_KEY> keys;
  SPATH_ROAD_LIST upstream;  // one road per hop in front of a switch point, holding that hop alone
};

// dvsReplaced: a DVS counts as a switch point (option "DVS_REPLACED").
std::unique_ptr<REROUTE_RECORD> BuildReRouteRecord(INNER_LORQ_WINDOW& window, bool dvsReplaced);

// Frees the hops in front of the switch points, recording their release in the record's scope, so that a
// search may use those devices again (only while the window's routes are occupied and the finder enabled).
void FreeReRouteUpstream(const WallServices& services, REROUTE_RECORD& record);
// Undoes FreeReRouteUpstream for a window that keeps its routes; nothing is recorded.
void RestoreReRouteUpstream(const WallServices& services, REROUTE_RECORD& record);

// The inner route search from the targets to the record's switch keys (the first input per device);
// {0x1003, 0x10001} while the finder is switched off.
RESULT_PAIR SearchReRoute(const WallServices& services, const REROUTE_RECORD& record,
                          const std::vector<SPATH_ROUTE_TARGET>& targets, bool fixedRoute, SPATH_ROAD_LIST& found);

// The window's roads become, per found route, one road to every destination kept behind the route's switch
// key: the found hops followed by the kept ones. The old roads are freed and the new ones occupied with the
// scope's occupy view (the kept devices are switched again for the new signal); the hops in front of the
// switch points are given one use first, so that they lose only what FreeReRouteUpstream took. The window's
// routes then count as occupied. The record is emptied.
void ApplyReRoute(const WallServices& services, SPATH_ROAD_LIST& found, REROUTE_RECORD& record);
