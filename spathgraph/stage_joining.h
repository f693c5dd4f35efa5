#pragma once
// The two-stage searches of a window: the first stage runs from the window's sinks to meeting points (a
// label-box output, a device that takes several signals); the second from each source to those points.
// Here: the exclusions of the multi-signal devices before a request, the index of where the first-stage
// routes begin, and the joining of second-stage routes to the first-stage routes they continue.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/window_records.h"
#include "spathgraph/search_sets.h"

class CSPathVistor;

// Where a first-stage route begins: a device and its port (name, then port).
using SPATH_ROUTE_END_KEY = std::pair<std::string, std::int32_t>;
using SPATH_ROUTE_END_INDEX = std::set<SPATH_ROUTE_END_KEY>;
// Route-end key -> the first-stage routes that begin there (by position in their list), equal keys in
// the order they were entered.
using SPATH_ROUTE_END_MAP = std::multimap<SPATH_ROUTE_END_KEY, std::size_t>;

// For a request of count signals: a multi-signal device that is gone enters dead; the others mark what of
// them cannot serve that many signals (whole nodes into dead, outputs into busy, inputs into inputs). The
// sets hold nothing of those nodes yet.
void SeedMultiSignalExclusions(CSPathVistor& vistor, std::int32_t count, SPathNodeSet& dead, SPathNodePortSet& busy,
                               SPathNodePortSet& inputs);

// Empties and fills the two indexes and the map from the first-stage routes: a route with a source end
// under (source, channel) in sourceEnds; one without but with hops under (first hop, its input) in
// firstHops; others not at all. True when either index is not empty.
bool BuildRouteEndIndex(const SPATH_ROAD_LIST& routes, SPATH_ROUTE_END_INDEX& sourceEnds,
                        SPATH_ROUTE_END_INDEX& firstHops, SPATH_ROUTE_END_MAP& ends);

// For each second-stage route S (lists in order) and each first-stage route F under S's end key: S, then
// F's hops, with F's destination. The kind at the joint enters F's first hop (F is changed), or the
// joined route's destination when F has no hops.
void JoinStageRoutes(const std::vector<SPATH_ROAD_LIST>& stages, SPATH_ROAD_LIST& firstStage,
                     const SPATH_ROUTE_END_MAP& ends, SPATH_ROAD_LIST& out);
