#pragma once
// The second stage of the two-stage searches: from the points where the first-stage routes begin (their
// source ends, or their first hops for routes that begin inside a device) upstream to one source of the
// request. Every point must be reached; the routes found end at the point (as a hop, or entering the
// first hop's device at its input) and are joined to the first stage afterwards (stage_joining.h).
#include "core/result_pair.h"
#include "core/window_records.h"
#include "spathgraph/port_key.h"
#include "spathgraph/search_hop.h"
#include "spathgraph/search_sets.h"
#include "spathgraph/stage_joining.h"

class CSPathVistor;

// What a second-stage search works with: the request's dead nodes, the points that failed (they only
// grow, so that a repeated first stage avoids them) and the inputs not to use.
struct SPathStageState {
  SPathNodeSet* dead = nullptr;
  SPathNodePortSet* failedEnds = nullptr;
  SPathNodePortSet* forbidden = nullptr;
};

// From each source end (in index order) to the source key: direction 0, to the named device or signal;
// direction 1, to the key's device output (the routes then have no source end). Any other direction:
// {0x1003, 0x80001}. Routes are appended to routes and their marks of use to hops; any failure empties
// routes, keeps no mark, and records the point that failed in failedEnds.
RESULT_PAIR SearchFromSourceEnds(const SPATH_PORT_KEY& key, CSPathVistor& vistor, const SPATH_ROUTE_END_INDEX& ends,
                                 SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& hops, const SPathStageState& state);
// The same from the first hops, entering each one's device at its input; a point that failed is recorded
// in forbidden.
RESULT_PAIR SearchFromFirstHops(const SPATH_PORT_KEY& key, CSPathVistor& vistor, const SPATH_ROUTE_END_INDEX& ends,
                                SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& hops, const SPathStageState& state);
