/*
 * Gives two sets of search functions the same names and parameter orders, so that code written
 * over a family type compiles for either. Each family names its sink and feeder types and passes
 * calls straight on to the matching search, returning its result unchanged. Neither holds state:
 * routes, dead nodes, failures and holds belong to the caller.
 */
#pragma once
// The two request families of the entry points side by side: scoped windows (sinks are devices, entered at
// any input) and inner windows (sinks are device inputs). The entry points are written once over these.
#include <cstdint>
#include <memory>
#include <string>

#include "spathgraph/feeder_groups.h"
#include "spathgraph/port_key.h"
#include "spathgraph/search_passes.h"

// Everything is static, so the family is chosen as a type and no object is made. A function added
// or changed here needs the same change in SPathInnerFamily if shared code calls it.
struct SPathScopedFamily {
  using Sinks = SPATH_PORT_KEY_SET;
  using Feeders = SPATH_FEEDER_MAP;

  static RESULT_PAIR Search(const SPATH_PORT_KEY& key, CSPathVistor& vistor, const Sinks& sinks, SPATH_ROAD_LIST& routes) {
    return key.SearchRoutes(vistor, sinks, routes);
  }
  static RESULT_PAIR FromPort(CSPathVistor& vistor, const std::string& name, std::int32_t port, const Sinks& sinks,
                              SPATH_ROAD_LIST& routes) {
    return SearchRoutesFromPort(vistor, name, port, sinks, routes);
  }
  static bool Group(CSPathVistor& vistor, const std::string& processor, const SPATH_KIND_PORTS& ports,
                    const Sinks& sinks, Feeders& feeders) {
    return GroupSinksByFeeder(vistor, processor, ports, sinks, feeders);
  }
  // A sink set of the one named device.
  static Sinks Only(const std::string& name) { return {SPATH_PORT_KEY{name, 0, 0}}; }
  // The last three lists are not emptied here, so successive calls see what the earlier ones left.
  // The marks in holds last until the caller clears or destroys that list.
  static RESULT_PAIR Fixed(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state, const Sinks& sinks,
                           SPATH_ROAD_LIST& routes, SPathNodeSet& dead, SPathNodePortSet& failed, SPATH_HOP_LIST& holds) {
    return SearchSinksByKindFixed(vistor, state, sinks, routes, dead, failed, holds);
  }
  static RESULT_PAIR Multi(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state, const Sinks& sinks,
                           SPATH_ROAD_LIST& routes, SPathNodeSet& dead, SPathNodePortSet& failed, SPATH_HOP_LIST& holds) {
    return SearchSinksByKindMulti(vistor, state, sinks, routes, dead, failed, holds);
  }
};

// Mirrors SPathScopedFamily name for name; the differences lie in the key types and the functions
// reached.
struct SPathInnerFamily {
  using Sinks = SPATH_INNER_SINK_SET;
  using Feeders = SPATH_INNER_FEEDER_MAP;

  // The key type is the same as in the scoped family; only the member called on it differs.
  static RESULT_PAIR Search(const SPATH_PORT_KEY& key, CSPathVistor& vistor, const Sinks& sinks, SPATH_ROAD_LIST& routes) {
    return key.SearchInnerRoutes(vistor, sinks, routes);
  }
  static RESULT_PAIR FromPort(CSPathVistor& vistor, const std::string& name, std::int32_t port, const Sinks& sinks,
                              SPATH_ROAD_LIST& routes) {
    return SearchInnerRoutesFromPort(vistor, name, port, sinks, routes);
  }
  static bool Group(CSPathVistor& vistor, const std::string& processor, const SPATH_KIND_PORTS& ports,
                    const Sinks& sinks, Feeders& feeders) {
    return GroupInnerSinksByFeeder(vistor, processor, ports, sinks, feeders);
  }
  // The named device, searched from every input (an inner sink names no input of a feeder).
  static Sinks Only(const std::string& name) { return {SPATH_INNER_SINK_KEY{name, -1}}; }
  static RESULT_PAIR Fixed(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state, const Sinks& sinks,
                           SPATH_ROAD_LIST& routes, SPathNodeSet& dead, SPathNodePortSet& failed, SPATH_HOP_LIST& holds) {
    return SearchInnerSinksFixed(vistor, state, sinks, routes, dead, failed, holds);
  }
  // Takes the same arguments as Fixed, so a caller can switch between the two without preparing
  // anything else.
  static RESULT_PAIR Multi(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state, const Sinks& sinks,
                           SPATH_ROAD_LIST& routes, SPathNodeSet& dead, SPathNodePortSet& failed, SPATH_HOP_LIST& holds) {
    return SearchInnerSinksMulti(vistor, state, sinks, routes, dead, failed, holds);
  }
};
