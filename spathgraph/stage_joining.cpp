/*
 * Supports two-stage route searches by seeding the exclusions, indexing where first-stage routes
 * begin and appending those routes to the second-stage routes that end there. The map holds
 * positions in the first-stage list, so that list must keep its order and size between
 * BuildRouteEndIndex and JoinStageRoutes.
 */
#include "spathgraph/stage_joining.h"

#include "spathgraph/road_refs.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

void SeedMultiSignalExclusions(CSPathVistor& vistor, std::int32_t count, SPathNodeSet& dead, SPathNodePortSet& busy,
                               SPathNodePortSet& inputs) {
  // Every search of one source asks for one signal: those must not walk every multi-signal node of the graph.
  if (count == 1) {
    vistor.MultiSignalWatch().SeedOneSignal(vistor.MultiSignalDevices(), dead, busy, inputs);
    return;
  }
  for (const auto& [name, node] : vistor.MultiSignalDevices()) SeedMultiSignalNode(node, count, dead, busy, inputs);
}

bool BuildRouteEndIndex(const SPATH_ROAD_LIST& routes, SPATH_ROUTE_END_INDEX& sourceEnds,
                        SPATH_ROUTE_END_INDEX& firstHops, SPATH_ROUTE_END_MAP& ends) {
  sourceEnds.clear();
  firstHops.clear();
  ends.clear();
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const SPATH_ROAD& route = routes[i];
    if (route.src.type != 0) {
      SPATH_ROUTE_END_KEY key{route.src.oid, route.src.channel};
      sourceEnds.insert(key);
      // The key is moved only after the index has copied it; swapping these two lines would index
      // an empty name.
      ends.emplace(std::move(key), i);
    } else if (!route.routing.empty()) {
      SPATH_ROUTE_END_KEY key{route.routing.front().oid, route.routing.front().inport};
      firstHops.insert(key);
      ends.emplace(std::move(key), i);
    }
  }
  return !sourceEnds.empty() || !firstHops.empty();
}

void JoinStageRoutes(const std::vector<SPATH_ROAD_LIST>& stages, SPATH_ROAD_LIST& firstStage,
                     const SPATH_ROUTE_END_MAP& ends, SPATH_ROAD_LIST& out) {
  for (const SPATH_ROAD_LIST& stage : stages) {
    for (const SPATH_ROAD& second : stage) {
      SPATH_ROUTE_END_KEY key;
      if (!second.dest.oid.empty() && second.dest.type != 0) {
        key = {second.dest.oid, second.dest.channel};
      } else if (!second.routing.empty()) {
        key = {second.routing.back().oid, second.routing.back().outport};
      } else {
        continue;
      }
      // One end may continue into several routes: a second-stage route ending at (A, 3) with two
      // first-stage routes under that key gives two joined routes.
      const auto [first, last] = ends.equal_range(key);
      for (auto entry = first; entry != last; ++entry) {
        SPATH_ROAD& continued = firstStage[entry->second];
        SPATH_ROAD& joined = out.emplace_back(second);
        // Read before the first-stage hops are appended, while the last kind is still the one at
        // the joint.
        const std::int32_t kind = road_parts::LastKind(joined);
        joined.dest = continued.dest;
        if (continued.routing.empty()) {
          joined.dest.channeloutput = kind;
        } else {
          // Must precede the copy below so the joined route carries this kind; a later join
          // through the same first-stage route overwrites it without touching roads already in
          // out.
          continued.routing.front().inportoutput = kind;
        }
        joined.routing.insert(joined.routing.end(), continued.routing.begin(), continued.routing.end());
      }
    }
  }
}
