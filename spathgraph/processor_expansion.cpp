/*
 * Serves a group of sinks through one shared processor input. SearchProcessorNodes tries the sinks
 * in turn until one yields a route, FindProcessorHop then names the processor input on each route
 * found, and a grouped search from that input reaches the sinks that are left. The upstream hops
 * are copied in front of each branch. Results gather in local lists and reach the caller's list
 * only at the end, so a failure adds nothing to it.
 */
#include "spathgraph/processor_expansion.h"

#include <algorithm>

#include "core/type_codes.h"
#include "spathgraph/element_searches.h"
#include "spathgraph/route_search.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

void FindProcessorHop(CSPathVistor& vistor, const SPATH_ROAD& route, std::shared_ptr<CSPathDevice>& node,
                      std::int32_t& port, std::int32_t& kind, std::size_t& position, std::uint8_t& fallBack) {
  // The destination is the default answer, which the first matching processor hop overrides. kind
  // is written only for such a hop and fallBack is only ever raised, so the caller must initialise
  // both.
  port = route.dest.channel;
  if (route.dest.channeloutput == sigtype::kQunda || route.dest.channeloutput == sigtype::kApp) fallBack = 1;
  const std::string* name = &route.dest.oid;
  position = route.routing.size();
  for (std::size_t i = 0; i < route.routing.size(); ++i) {
    const SPATH_ROUTING& hop = route.routing[i];
    if (hop.type == restype::kProcessor && hop.outportoutput != sigtype::kIpVideo) {
      port = hop.inport;
      kind = hop.inportoutput;
      name = &hop.oid;
      position = i;
      break;
    }
  }
  if (!node || node->name != *name) node = vistor.FindDevice(*name);
}

void JoinRoutes(const SPATH_ROAD& upstream, SPATH_ROAD_LIST& routes) {
  for (SPATH_ROAD& route : routes) {
    // The first hop is patched before the insertion, while front() is still the route's own. Two
    // upstream hops before three give five, and the hop at index 2 is then entered at the
    // upstream's destination channel.
    if (!route.routing.empty()) {
      route.routing.front().inport = upstream.dest.channel;
      route.routing.front().inportoutput = upstream.dest.channeloutput;
    }
    route.routing.insert(route.routing.begin(), upstream.routing.begin(), upstream.routing.end());
    route.src = upstream.src;
  }
}

RESULT_PAIR SearchProcessorNodes(CSPathVistor& vistor, const SPathSearchTarget& target, const SPathNodeSet& candidates,
                                 SPATH_HOP_LIST& holds, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                 SPathNodePortSet& failedSinks, SPathNodeSet& used, std::uint8_t& fallBack,
                                 std::vector<std::shared_ptr<CSPathDevice>> bucket) {
  SPathNodeSet visited;
  SPATH_ROAD_LIST first;
  SPATH_ROAD_LIST extra;
  SPathDeadSet deadSet(dead);
  SPathForbiddenSet forbidden(failedSinks);
  RESULT_PAIR result = spath_search::kNoRouteFound;
  for (auto sink = bucket.begin(); sink != bucket.end(); ++sink) {
    SPathStartNodeSearch search =
        MakeStartNodeSearch(vistor, **sink, target, first, extra, holds, deadSet, forbidden, used, visited);
    search.enumSet = &candidates;
    result = SearchFromStartNode(search);
    if (result.Succeeded()) {
      // bucket is this function's own copy. The erasure invalidates the iterator, so the loop must
      // end here.
      bucket.erase(sink);
      break;
    }
    extra.clear();
    first.clear();
  }
  if (first.empty()) return spath_search::kNoRouteFound;
  first.insert(first.end(), extra.begin(), extra.end());
  if (bucket.empty()) {
    routes.insert(routes.end(), first.begin(), first.end());
    return result;
  }

  // Every remaining sink is served from the processor input of each route found.
  const SPathNodeSet seeded = dead;
  std::shared_ptr<CSPathDevice> processor;
  std::int32_t port = -1;
  std::int32_t kind = 0;
  std::size_t position = 0;
  std::uint8_t arrivesUnshared = 0;
  SPATH_ROAD_LIST found;
  for (const SPATH_ROAD& route : first) {
    dead = seeded;
    FindProcessorHop(vistor, route, processor, port, kind, position, arrivesUnshared);
    SPATH_ROAD_LIST branches;
    result = processor ? SearchGroupedToFixedPort(vistor, branches, 1, processor, port, bucket, candidates, dead, holds,
                                                  used)
                       : spath_search::kNoRouteFound;
    // All or nothing: one route whose processor cannot serve the remaining sinks discards the
    // branches of the routes before it too.
    if (result.Failed()) {
      found.clear();
      break;
    }
    found.push_back(route);
    // Only the hops before the processor are shared. With hops A, P, B and the processor P at
    // index 1, a branch gets A and then its own hops; without a processor hop it gets the whole
    // route.
    const std::size_t shared = std::min(position, route.routing.size());
    for (SPATH_ROAD& branch : branches) {
      SPATH_ROAD& joined = found.emplace_back();
      joined.src = route.src;
      joined.dest = std::move(branch.dest);
      joined.routing.assign(route.routing.begin(), route.routing.begin() + static_cast<std::ptrdiff_t>(shared));
      if (!branch.routing.empty()) branch.routing.front().inportoutput = kind;
      joined.routing.insert(joined.routing.end(), branch.routing.begin(), branch.routing.end());
    }
  }
  fallBack = arrivesUnshared;
  routes.insert(routes.end(), found.begin(), found.end());
  return result;
}
