/*
 * Finds several routes for one request by running the start-node search once per route and keeping
 * the outcome only if all attempts succeed. The public searches differ in their target, either a
 * node's port or a node already entered at an input, and share one repeating helper. Routes and
 * hops pass through local lists on the way up, so a late failure drops what earlier attempts
 * gathered. The grouped search calls the single-entry search for each entry and resets the dead
 * nodes between groups.
 */
#include "spathgraph/element_searches.h"

#include <map>

#include "core/type_codes.h"
#include "spathgraph/route_search.h"
#include "spathgraph/search_target.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

namespace {

// Repeats a start-node search from startNode until count routes are found or one attempt fails; each
// route found keeps its start input out of the following attempts. Routes and marks of use are handed on
// only when all were found.
RESULT_PAIR RepeatSearch(CSPathVistor& vistor, CSPathDevice& startNode, const SPathSearchTarget& target,
                         std::int32_t count, bool enumFlag, const SPathNodeSet& enumSet, SPathNodeSet& dead,
                         SPathNodeSet& used, std::set<std::int32_t> excludedInputs, SPATH_ROAD_LIST& found,
                         SPATH_HOP_LIST& hops) {
  // The dead set lasts for all attempts, while the forbidden ports start empty in each one.
  SPathDeadSet deadSet(dead);
  SPathNodeSet visited;
  SPATH_HOP_LIST gathered;
  while (count > 0) {
    SPATH_ROAD_LIST routes;
    SPATH_ROAD_LIST extra;
    SPATH_HOP_LIST routeHops;
    SPathNodePortSet forbiddenStore;
    SPathForbiddenSet forbidden(forbiddenStore);
    SPathStartNodeSearch search =
        MakeStartNodeSearch(vistor, startNode, target, routes, extra, routeHops, deadSet, forbidden, used, visited);
    search.enumFlag = enumFlag;
    search.enumSet = &enumSet;
    search.excludedInputs = &excludedInputs;
    // Leaving early keeps count above zero, which is how the failure is told below. With count 3
    // and a failing third attempt, count is 1: found already holds two attempts' routes, so
    // callers must pass a list they can discard.
    if (SearchFromStartNode(search).Failed()) break;
    --count;
    MoveHops(routeHops, gathered);
    for (SPATH_ROAD& route : routes) {
      // The channel must be read before the route is moved away. The set is a copy, so the
      // caller's exclusions don't change.
      excludedInputs.insert(route.dest.channel);
      found.push_back(std::move(route));
    }
  }
  if (count > 0) return spath_search::kNoRouteFound;
  MoveHops(gathered, hops);
  return spath_search::kSuccess;
}

}  // namespace

std::int32_t InterfaceRouteCount(CSPathVistor& vistor, const std::string& name, std::int32_t port) {
  const auto node = vistor.FindDevice(name);
  if (!node || node->type != restype::kUnitInterface) return 1;
  return node->outputCount(node->name, port);
}

RESULT_PAIR SearchRoutesToNodePort(CSPathVistor& vistor, const std::string& name, std::int32_t port,
                                   std::int32_t count, CSPathDevice& startNode, SPATH_ROAD_LIST& routes,
                                   SPATH_HOP_LIST& hops, const std::set<std::int32_t>& excludedInputs) {
  // Nothing asked for is a success that leaves routes untouched, even for an unknown name.
  if (count <= 0) return spath_search::kSuccess;
  const auto target = vistor.FindDevice(name);
  if (!target) {
    routes.clear();
    return spath_search::kNoRouteFound;
  }
  const SPathPortTarget portTarget(target, port);
  const SPathNodeSet enumSet;
  SPathNodeSet dead;
  SPathNodeSet used;
  SPATH_ROAD_LIST found;
  const RESULT_PAIR result =
      RepeatSearch(vistor, startNode, portTarget, count, false, enumSet, dead, used, excludedInputs, found, hops);
  if (result.Failed()) {
    // This also drops routes the caller had in the list before the call.
    routes.clear();
    return result;
  }
  routes.insert(routes.end(), found.begin(), found.end());
  return result;
}

RESULT_PAIR SearchEntryToFixedPort(CSPathVistor& vistor, CSPathDevice& entry, std::int32_t count,
                                   const std::shared_ptr<CSPathDevice>& target, std::int32_t targetPort, bool enumFlag,
                                   const SPathNodeSet& enumSet, SPathNodeSet& dead, SPATH_HOP_LIST& hops,
                                   SPathNodeSet& used, SPATH_ROAD_LIST& routes) {
  if (!target) return spath_search::kNoRouteFound;
  const SPathEnteredNodeTarget entered(target, targetPort);
  SPATH_ROAD_LIST found;
  // Each entry starts with no excluded inputs. On failure routes and hops stay as they were.
  const RESULT_PAIR result = RepeatSearch(vistor, entry, entered, count, enumFlag, enumSet, dead, used, {}, found, hops);
  if (result.Failed()) return result;
  for (SPATH_ROAD& route : found) {
    SPATH_ROAD& kept = routes.emplace_back();
    kept.dest = std::move(route.dest);
    kept.routing = std::move(route.routing);
  }
  return result;
}

RESULT_PAIR SearchGroupedToFixedPort(CSPathVistor& vistor, SPATH_ROAD_LIST& routes, std::int32_t count,
                                     const std::shared_ptr<CSPathDevice>& target, std::int32_t targetPort,
                                     const std::vector<std::shared_ptr<CSPathDevice>>& entries,
                                     const SPathNodeSet& enumSet, SPathNodeSet& dead, SPATH_HOP_LIST& hops,
                                     SPathNodeSet& used) {
  // The map orders groups by key, not by first appearance: entries keyed B, A, B are searched as
  // A, then both Bs, and the routes come out in that order.
  std::map<std::string, std::vector<CSPathDevice*>, std::less<>> groups;
  for (const auto& entry : entries) {
    if (entry) groups[std::string(entry->ShortKey())].push_back(entry.get());
  }
  // What the caller excluded before: restored after each group, so that only the group's own findings
  // are forgotten.
  const SPathNodeSet seeded = dead;
  std::vector<SPATH_ROAD_LIST> collected;
  SPATH_HOP_LIST gathered;
  // This is the answer when there is no entry to search; routes is then left alone.
  RESULT_PAIR result = spath_search::kNoRouteFound;
  for (const auto& [key, members] : groups) {
    for (CSPathDevice* entry : members) {
      // The preferred set is in force only when it isn't empty.
      result = SearchEntryToFixedPort(vistor, *entry, count, target, targetPort, !enumSet.empty(), enumSet, dead,
                                      gathered, used, collected.emplace_back());
      if (result.Failed()) {
        dead = seeded;
        routes.clear();
        return result;
      }
    }
    dead = seeded;
  }
  for (SPATH_ROAD_LIST& list : collected) routes.insert(routes.end(), list.begin(), list.end());
  // Reached only when no entry failed, so hops never receives part of a request.
  MoveHops(gathered, hops);
  return result;
}
