// The searches of a window that must pass a label box, and of a window with several sources that meet in a
// device taking several signals. Phase 1 finds routes from the window's sinks back to free meeting points;
// phase 2 connects every source to every meeting point found. A meeting point that a source cannot reach
// is remembered as busy and phase 1 runs again without it.
#include "spathgraph/second_stage.h"
#include "spathgraph/search_family.h"
#include "spathgraph/stage_joining.h"

namespace {

// The request-side routes of every source to the meeting points; false (with lists and holds emptied)
// when a source misses one.
bool ConnectSources(CSPathVistor& vistor, const SPATH_SOURCE_KEY_LIST& requests, const SPathNodeSet& initialDead,
                    const SPATH_ROUTE_END_INDEX& sourceEnds, const SPATH_ROUTE_END_INDEX& firstHops,
                    SPathNodePortSet& busy, SPathNodePortSet& singleInputs, std::vector<SPATH_ROAD_LIST>& stages,
                    SPATH_HOP_LIST& holds) {
  for (const SPATH_SOURCE_KEY& request : requests) {
    SPATH_ROAD_LIST& stage = stages.emplace_back();
    SPathNodeSet dead = initialDead;
    const SPathStageState state{&dead, &busy, &singleInputs};
    RESULT_PAIR result = spath_search::kSuccess;
    if (!sourceEnds.empty()) result = SearchFromSourceEnds(request.key, vistor, sourceEnds, stage, holds, state);
    if (result.Succeeded() && !firstHops.empty()) {
      SPATH_ROAD_LIST entered;
      result = SearchFromFirstHops(request.key, vistor, firstHops, entered, holds, state);
      stage.insert(stage.end(), entered.begin(), entered.end());
    }
    if (result.Failed()) {
      stages.clear();
      holds.clear();
      return false;
    }
  }
  return true;
}

template <typename Family>
RESULT_PAIR FindMeetingRoutes(CSPathVistor& vistor, const SPATH_SOURCE_KEY_LIST& requests,
                              const typename Family::Sinks& sinks, bool multi, SPATH_ROAD_LIST& routes) {
  SPathNodeSet dead;
  SPathNodePortSet busy;
  SPathNodePortSet singleInputs;
  if (multi) SeedMultiSignalExclusions(vistor, static_cast<std::int32_t>(requests.size()), dead, busy, singleInputs);
  const SPathNodeSet initialDead = dead;
  const SPATH_FIXED_SEARCH_STATE state{&busy, &singleInputs};
  SPATH_HOP_LIST holds;
  for (;;) {
    SPATH_ROAD_LIST firstStage;
    {
      SPathNodePortSet failed;
      SPATH_HOP_LIST phaseHolds;
      const RESULT_PAIR result = multi
                                     ? Family::Multi(vistor, state, sinks, firstStage, dead, failed, phaseHolds)
                                     : Family::Fixed(vistor, state, sinks, firstStage, dead, failed, phaseHolds);
      if (result.Failed()) return result;
    }
    SPATH_ROUTE_END_INDEX sourceEnds;
    SPATH_ROUTE_END_INDEX firstHops;
    SPATH_ROUTE_END_MAP ends;
    if (!BuildRouteEndIndex(firstStage, sourceEnds, firstHops, ends)) return spath_search::kNoRouteFound;

    const std::size_t excludedBefore = busy.size() + singleInputs.size();
    std::vector<SPATH_ROAD_LIST> stages;
    if (ConnectSources(vistor, requests, initialDead, sourceEnds, firstHops, busy, singleInputs, stages, holds)) {
      SPATH_ROAD_LIST joined;
      JoinStageRoutes(stages, firstStage, ends, joined);
      if (joined.empty()) return spath_search::kNoRouteFound;
      routes.insert(routes.end(), joined.begin(), joined.end());
      return spath_search::kSuccess;
    }
    // A failed attempt that excluded no meeting point would find the same points again.
    if (busy.size() + singleInputs.size() == excludedBefore) return spath_search::kNoRouteFound;
  }
}

}  // namespace

RESULT_PAIR CSPathVistor::FindRouteFixed(const SPATH_SOURCE_KEY_LIST& requests, const SPATH_PORT_KEY_SET& sinks,
                                         SPATH_ROAD_LIST& routes) {
  return FindMeetingRoutes<SPathScopedFamily>(*this, requests, sinks, false, routes);
}

RESULT_PAIR CSPathVistor::FindRoutes(const SPATH_SOURCE_KEY_LIST& requests, const SPATH_PORT_KEY_SET& sinks,
                                     SPATH_ROAD_LIST& routes) {
  return FindMeetingRoutes<SPathScopedFamily>(*this, requests, sinks, true, routes);
}

RESULT_PAIR CSPathVistor::FindInnerRouteFixed(const SPATH_SOURCE_KEY_LIST& requests, const SPATH_INNER_SINK_SET& sinks,
                                              SPATH_ROAD_LIST& routes) {
  return FindMeetingRoutes<SPathInnerFamily>(*this, requests, sinks, false, routes);
}

RESULT_PAIR CSPathVistor::FindInnerRoutes(const SPATH_SOURCE_KEY_LIST& requests, const SPATH_INNER_SINK_SET& sinks,
                                          SPATH_ROAD_LIST& routes) {
  return FindMeetingRoutes<SPathInnerFamily>(*this, requests, sinks, true, routes);
}
