#include "spathgraph/sink_searches.h"

#include <algorithm>
#include <optional>

#include "core/type_codes.h"
#include "spathgraph/candidate_enumeration.h"
#include "spathgraph/element_searches.h"
#include "spathgraph/processor_expansion.h"
#include "spathgraph/route_search.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

namespace {

// The search of one sink device, with scratch sets of its own.
RESULT_PAIR SearchSink(CSPathVistor& vistor, const SPathSearchTarget& target, CSPathDevice& sink,
                       const SPathNodeSet& candidates, SPATH_ROAD_LIST& routes, SPATH_ROAD_LIST& extra,
                       SPATH_HOP_LIST& holds, SPathNodeSet& dead, SPathNodeSet& used) {
  SPathNodeSet visited;
  SPathNodePortSet forbiddenStore;
  SPathForbiddenSet forbidden(forbiddenStore);
  SPathDeadSet deadSet(dead);
  SPathStartNodeSearch search =
      MakeStartNodeSearch(vistor, sink, target, routes, extra, holds, deadSet, forbidden, used, visited);
  search.enumFlag = !candidates.empty();
  search.enumSet = &candidates;
  return SearchFromStartNode(search);
}

// A window route that passes a unit interface whose input carries n routes gets n - 1 further routes
// between that interface and the window, each with the window route's source end and its hops up to that
// interface. Empty when no extension was searched.
std::optional<RESULT_PAIR> ExtendWindowRoutes(CSPathVistor& vistor, CSPathDevice& window,
                                              const SPATH_ROAD_LIST& windowRoutes, SPATH_ROAD_LIST& routes,
                                              SPATH_HOP_LIST& holds) {
  std::optional<RESULT_PAIR> result;
  for (const SPATH_ROAD& route : windowRoutes) {
    const auto isInterface = [](const SPATH_ROUTING& hop) { return hop.type == restype::kUnitInterface; };
    const auto first = std::find_if(route.routing.begin(), route.routing.end(), isInterface);
    if (first == route.routing.end()) continue;
    const std::int32_t count = InterfaceRouteCount(vistor, first->oid, first->inport);
    if (count == 0) break;
    if (count <= 1) continue;
    // The capability comes from the interface nearest the source, the extension starts at the one nearest
    // the window.
    const auto last = std::find_if(route.routing.rbegin(), route.routing.rend(), isInterface);
    const auto prefixEnd = last.base();
    SPATH_ROAD_LIST extensions;
    const std::set<std::int32_t> excludedInputs{route.dest.channel};
    result = SearchRoutesToNodePort(vistor, last->oid, last->outport, count - 1, window, extensions, holds,
                                    excludedInputs);
    if (result->Failed()) {
      routes.clear();
      return result;
    }
    for (SPATH_ROAD& extension : extensions) {
      SPATH_ROAD& joined = routes.emplace_back(std::move(extension));
      joined.src = route.src;
      joined.routing.insert(joined.routing.begin(), route.routing.begin(), prefixEnd);
    }
  }
  return result;
}

}  // namespace

SPathNodeSet CollectRouteCandidates(const SPathNodeBucket& bucket, const SPathShortKeySet& keys) {
  SPathNodeSet walked;
  SPathNodeSet collected;
  for (const auto& node : bucket) CollectUpstream(*node, keys, walked, collected);
  return collected;
}

RESULT_PAIR SearchUnitSinks(CSPathVistor& vistor, const SPathSearchTarget& target, const SPathNodeBucket& bucket,
                            const SPathShortKeySet& keys, SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& holds,
                            SPathNodeSet& dead, SPathNodeSet& used) {
  const SPathNodeSet candidates = CollectRouteCandidates(bucket, keys);
  SPATH_ROAD_LIST sinkRoutes;
  SPATH_ROAD_LIST extra;
  RESULT_PAIR result = spath_search::kNoRouteFound;
  for (const auto& sink : bucket) {
    result = SearchSink(vistor, target, *sink, candidates, sinkRoutes, extra, holds, dead, used);
    if (result.Succeeded() && sink->type == restype::kUnitWnd) {
      if (const auto extended = ExtendWindowRoutes(vistor, *sink, sinkRoutes, routes, holds)) result = *extended;
    }
    if (result.Failed()) {
      routes.clear();
      return result;
    }
    MoveRoutes(sinkRoutes, routes);
  }
  MoveRoutes(extra, routes);
  return result;
}

RESULT_PAIR SearchProcessorSinks(CSPathVistor& vistor, const SPathSearchTarget& target, const SPathShortKeySet& keys,
                                 const SPathNodeBucket& bucket, SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& holds,
                                 SPathNodeSet& dead, SPathNodePortSet& failedSinks, SPathNodeSet& used) {
  const SPathNodeSet candidates = CollectRouteCandidates(bucket, keys);
  // A failed expansion gives back what it took: its marks of use and the dead nodes it found (those the
  // caller excluded before stay excluded), so that the generic search starts from the same ground.
  const SPathNodeSet seeded = dead;
  const std::size_t holdMark = holds.size();
  std::uint8_t fallBack = 0;
  const RESULT_PAIR result =
      SearchProcessorNodes(vistor, target, candidates, holds, routes, dead, failedSinks, used, fallBack, bucket);
  if (result.Succeeded()) return result;
  dead = seeded;
  while (holds.size() > holdMark) holds.pop_back();
  if (!fallBack) return result;
  return SearchGenericSinks(vistor, target, bucket, routes, holds, dead, used, candidates);
}

RESULT_PAIR SearchGenericSinks(CSPathVistor& vistor, const SPathSearchTarget& target, const SPathNodeBucket& bucket,
                               SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& holds, SPathNodeSet& dead, SPathNodeSet& used,
                               const SPathNodeSet& candidates) {
  SPATH_ROAD_LIST gathered;
  RESULT_PAIR result = spath_search::kNoRouteFound;
  bool first = true;
  for (const auto& sink : bucket) {
    SPATH_ROAD_LIST sinkRoutes;
    result = SearchSink(vistor, target, *sink, candidates, sinkRoutes, gathered, holds, dead, used);
    if (result.Failed()) {
      routes.clear();
      return result;
    }
    // The routes the caller held follow the first sink's fan-out routes.
    if (first) MoveRoutes(routes, gathered);
    first = false;
    MoveRoutes(sinkRoutes, gathered);
  }
  if (!bucket.empty()) routes = std::move(gathered);
  return result;
}
