/*
 * Searches upstream from a list of first-stage points to one source, and succeeds only when every
 * point is reached. SearchToKey turns the source key into a search target and then calls one of
 * two loops through a function pointer: SearchEndpointsToTarget starts at a device's output,
 * SearchFirstHopsToTarget enters a device at its input. Both loops stop at the first point that
 * fails, empty routes and record that point in the caller's state, where a later attempt can see
 * it. The pointers in SPathStageState must therefore be set before either entry function is
 * called.
 */
#include "spathgraph/second_stage.h"

#include <memory>

#include "spathgraph/route_search.h"
#include "spathgraph/search_context.h"
#include "spathgraph/search_target.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

namespace {

using spath_search::Code;

// Returned when a point cannot be searched from at all, as opposed to a search that ran and
// failed.
constexpr RESULT_PAIR kMissingEnd = Code(spath_search::kNothingSearched);

void ClearSourceEnds(SPATH_ROAD_LIST& routes) {
  for (SPATH_ROAD& route : routes) route.src = SPATH_ROAD_END{};
}

// One start-port search per point, from the point's output towards target.
RESULT_PAIR SearchEndpointsToTarget(CSPathVistor& vistor, const SPathSearchTarget& target,
                                    const SPATH_ROUTE_END_INDEX& ends, SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& hops,
                                    const SPathStageState& state) {
  if (ends.empty()) return spath_search::kNoRouteFound;
  // Marks collect here and are moved to hops only after the last point succeeded, so a failure
  // halfway adds none to the caller's list.
  SPATH_HOP_LIST gathered;
  // Bottom layers over the request's own sets: dead nodes found from one point are known to the
  // next point and to later calls.
  SPathDeadSet dead(*state.dead);
  SPathForbiddenSet forbidden(*state.forbidden);
  RESULT_PAIR result = spath_search::kNoRouteFound;
  for (const auto& [name, port] : ends) {
    const auto node = vistor.FindDevice(name);
    // A point that failed before is refused without a new search, since every point has to be
    // reached and this one would sink the whole stage.
    if (!node || state.failedEnds->count({node.get(), port})) {
      routes.clear();
      return kMissingEnd;
    }
    SPATH_ROAD_LIST found;
    // Fresh for each point, so the nodes one point's routes went through do not restrict the next
    // point.
    SPathNodeSet used;
    SPathNodeSet visited;
    const SPathNodeSet enumSet;
    SPathStartPortSearch search;
    search.vistor = &vistor;
    search.target = &target;
    search.enumSet = &enumSet;
    search.routes = &found;
    search.hops = &gathered;
    search.dead = &dead;
    search.forbidden = &forbidden;
    search.used = &used;
    search.visited = &visited;
    search.startNode = node;
    search.port = port;
    result = SearchFromStartPort(search);
    if (result.Failed()) {
      // Checked at the top of this loop on the next call, which then returns at once for the same
      // point.
      state.failedEnds->insert({node.get(), port});
      routes.clear();
      return result;
    }
    routes.insert(routes.end(), found.begin(), found.end());
  }
  MoveHops(gathered, hops);
  return result;
}

// One start-node search per point, entering the point's device at its input.
RESULT_PAIR SearchFirstHopsToTarget(CSPathVistor& vistor, const SPathSearchTarget& target,
                                    const SPATH_ROUTE_END_INDEX& ends, SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& hops,
                                    const SPathStageState& state) {
  if (ends.empty()) return kMissingEnd;
  SPathDeadSet dead(*state.dead);
  SPathForbiddenSet forbidden(*state.forbidden);
  RESULT_PAIR result = kMissingEnd;
  for (const auto& [name, port] : ends) {
    const auto node = vistor.FindDevice(name);
    if (!node) {
      routes.clear();
      return kMissingEnd;
    }
    // The start-node search delivers routes in two lists; both are appended below, found before
    // extra.
    SPATH_ROAD_LIST found;
    SPATH_ROAD_LIST extra;
    SPathNodeSet used;
    SPathNodeSet visited;
    const std::set<std::int32_t> excludedInputs;
    SPathStartNodeSearch search =
        MakeStartNodeSearch(vistor, *node, target, found, extra, hops, dead, forbidden, used, visited);
    search.input = port;
    // No input is excluded by number here; the set is empty and only has to live as long as the
    // search that points to it.
    search.excludedInputs = &excludedInputs;
    result = SearchFromStartNode(search);
    if (result.Failed()) {
      // Goes into the same set that forbidden lies over, so later searches using this state find
      // the input forbidden.
      state.forbidden->insert({node.get(), port});
      routes.clear();
      return result;
    }
    routes.insert(routes.end(), found.begin(), found.end());
    routes.insert(routes.end(), extra.begin(), extra.end());
  }
  return result;
}

using EndsSearch = RESULT_PAIR (*)(CSPathVistor&, const SPathSearchTarget&, const SPATH_ROUTE_END_INDEX&,
                                   SPATH_ROAD_LIST&, SPATH_HOP_LIST&, const SPathStageState&);

// The search towards the key's target: the key's device output (direction 1: the device is the routes'
// first hop, entered at that output, and they have no source end), or the named device or signal
// (direction 0).
RESULT_PAIR SearchToKey(EndsSearch search, const SPATH_PORT_KEY& key, CSPathVistor& vistor,
                        const SPATH_ROUTE_END_INDEX& ends, SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& hops,
                        const SPathStageState& state) {
  // May be null. A direction 0 search still works then, because the target can match ports by the
  // key's name; direction 1 needs the device itself.
  const auto node = vistor.FindDevice(key.name);
  if (key.direction == 1) {
    if (!node) return spath_search::kNoRouteFound;
    const SearchContext context(node, static_cast<std::int32_t>(key.port));
    const RESULT_PAIR result = search(vistor, context, ends, routes, hops, state);
    // The source end belongs to the temporary source attached for this search, so it is wiped and
    // the routes begin with the device's hop.
    if (result.Succeeded()) ClearSourceEnds(routes);
    return result;
  }
  if (key.direction != 0) return spath_search::kNoRouteFound;
  // The port is passed as the key's unsigned value; the target compares it as a 32-bit pattern, so
  // 0xFFFFFFFF matches port -1.
  const SPathSignalTarget target(node, key.name, key.port);
  return search(vistor, target, ends, routes, hops, state);
}

}  // namespace

RESULT_PAIR SearchFromSourceEnds(const SPATH_PORT_KEY& key, CSPathVistor& vistor, const SPATH_ROUTE_END_INDEX& ends,
                                 SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& hops, const SPathStageState& state) {
  return SearchToKey(SearchEndpointsToTarget, key, vistor, ends, routes, hops, state);
}

RESULT_PAIR SearchFromFirstHops(const SPATH_PORT_KEY& key, CSPathVistor& vistor, const SPATH_ROUTE_END_INDEX& ends,
                                SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& hops, const SPathStageState& state) {
  return SearchToKey(SearchFirstHopsToTarget, key, vistor, ends, routes, hops, state);
}
