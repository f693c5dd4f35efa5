#pragma once
// The working record of a window being moved: what it had before (roads, split outputs, whether they were
// occupied), the switch points from which routes to its new place are searched, the devices of the new place
// still to be reached, and the road parts it keeps. The route operations below free the old roads and reserve
// the new ones so that either can be kept: committing keeps the new, rolling back restores every use count.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/result_pair.h"
#include "wall/wnd_scope.h"

struct WallServices;
struct WallLayout;

// Where a route to the new place may start: a device port, told apart by name, port and direction.
struct MOVE_SWITCH_POINT {
  std::string device;
  std::int32_t port = -1;
  bool input = true;
  std::int32_t type = 0;  // the device's resource type
};
bool operator<(const MOVE_SWITCH_POINT& a, const MOVE_SWITCH_POINT& b);
bool operator==(const MOVE_SWITCH_POINT& a, const MOVE_SWITCH_POINT& b);

// A road of the window reaching a switch point, and its hops in front of it.
struct MOVE_KEPT_PART {
  SPATH_ROAD road;
  std::vector<SPATH_ROUTING> upstream;
};

struct MOVE_LORQ_WINDOW_SCOPED : NEW_LORQ_WINDOW_SCOPED {
  // A scope with a result and a window object of its own until PrepareMoveScope gives it the moved window.
  explicit MOVE_LORQ_WINDOW_SCOPED(const WND_RECT& newPlace);

  const WND_RECT place;  // the window's new place as asked
  SPATH_ROAD_LIST oldRoads;
  SPATH_ROAD_LIST oldDisplayRoutes;
  bool oldRoutesInUse = true;
  std::vector<MOVE_SWITCH_POINT> switchPoints;  // in the order first found
  std::set<std::string> targets;  // devices of the new place; those the window keeps leave it
  PROC_ENTRY_MAP oldProcEntries;   // the window's processor entries before the move
  SPATH_ROAD_LIST outputRoutes;    // a window moved output by output: its roads' split-output elements
  std::vector<RESULT_PAIR> failures;
  std::map<MOVE_SWITCH_POINT, std::vector<MOVE_KEPT_PART>> keptParts;
  SPATH_ROAD_LIST keptRoads;  // roads that already end on a device of the new place
  std::vector<SPATH_ROAD_END> sources;  // the roads' sources, each OID once, in road order

  // Where the route operations stand.
  bool oldRoutesFreed = false;
  bool newRoutesReserved = false;
};

// A device's model as the walls know it.
using DeviceModelLookup = std::function<std::string(std::int32_t type, const std::string& oid)>;

// Finds the moved window's switch points and the roads it keeps, with the scope's targets holding the devices
// of the new place. keepUpstream: the window keeps each road's hops in front of its first processor
// distributor or processor of the families moved output by output, and new routes start there; else they
// start at the sources. On success ({0, 0x10001}) the scope owns the window; {0x3012, 0x10001} when upstream
// parts are to be kept of a window whose routes are not occupied, {0x3003, 0x10001} without any switch point
// (the window then stays with the caller).
RESULT_PAIR PrepareMoveScope(const DeviceModelLookup& model, MOVE_LORQ_WINDOW_SCOPED& scope,
                             std::unique_ptr<INNER_LORQ_WINDOW>& window, bool keepUpstream);

// Puts the kept parts back in front of the routes found from the switch points and adds the kept roads; the
// result, grouped by source (the scope's sources first, then by OID), replaces the found routes.
void RebuildMovedRoutes(const MOVE_LORQ_WINDOW_SCOPED& scope, SPATH_ROAD_LIST& found);

// Frees the window's routes before a search: the old roads (recording their release in the release group)
// the first time, an earlier reservation (forgotten with its switching) after that.
void FreeMovedWndRoutes(const WallServices& services, MOVE_LORQ_WINDOW_SCOPED& scope);
// The window takes the new roads (and, for a processor window, their split outputs at the new place), occupied
// with the occupy view. FreeMovedWndRoutes comes first.
void ReserveMovedRoutes(const WallServices& services, const WallLayout& layout, MOVE_LORQ_WINDOW_SCOPED& scope,
                        SPATH_ROAD_LIST roads, bool processorWnd);
// Connections found both before and after the move are neither given up nor made again.
void ReconcileMoveScope(MOVE_LORQ_WINDOW_SCOPED& scope);
// Undoes the route work: the new roads are freed (the release group records what to give up), the window
// takes its old roads again, occupied as they were (the occupy group records what to switch back).
void RollbackMoveScopeRoutes(const WallServices& services, MOVE_LORQ_WINDOW_SCOPED& scope);
