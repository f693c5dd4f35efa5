#pragma once
// A search pass: one source and a set of sinks. The scoped-window pass sorts the sink devices into unit,
// processor and generic buckets and runs the searches of each kind in that order; the inner-window pass
// searches each sink at its given input, one after the other. The request layer runs the passes with its
// exclusion sets and its list of marks of use, and releases those marks when the request ends.
#include <cstdint>
#include <memory>

#include "core/result_pair.h"
#include "core/window_records.h"
#include "spathgraph/port_key.h"
#include "spathgraph/search_hop.h"
#include "spathgraph/search_sets.h"
#include "spathgraph/sink_searches.h"

class CSPathDevice;
class CSPathVistor;
class SPathSearchTarget;
class SearchContext;

// What the label-box and multi-source searches keep across their attempts: the meeting points found
// busy, and the inputs that take a single signal.
struct SPATH_FIXED_SEARCH_STATE {
  SPathNodePortSet* busy = nullptr;
  SPathNodePortSet* singleInputs = nullptr;
};

// Sorts the sink devices into the buckets (each device once, by name) and collects the short keys of the
// unit and processor buckets. False, with every bucket empty, when a sink names no device of the graph.
bool ClassifySinks(CSPathVistor& vistor, const SPATH_PORT_KEY_SET& sinks, SPathNodeBucket& units,
                   SPathNodeBucket& processors, SPathNodeBucket& others, SPathShortKeySet& unitKeys,
                   SPathShortKeySet& processorKeys);

// The scoped-window pass towards target. Routes of the pass are appended to routes; any failure empties
// routes. {0x1001, 0x80001} when nothing was searched (no sinks, or a sink that names no device).
RESULT_PAIR SearchSinksByKindTo(CSPathVistor& vistor, const SPathSearchTarget& target, const SPATH_PORT_KEY_SET& sinks,
                                SPATH_ROAD_LIST& routes, SPathNodeSet& dead, SPathNodePortSet& failedSinks,
                                SPATH_HOP_LIST& holds);
// From the signal (or device) source: sourceNode when the key names a node (may be null), else whatever
// takes the key's name, at the key's port.
RESULT_PAIR SearchSinksByKind(CSPathVistor& vistor, const std::shared_ptr<CSPathDevice>& sourceNode,
                              const SPATH_PORT_KEY& source, const SPATH_PORT_KEY_SET& sinks, SPATH_ROAD_LIST& routes,
                              SPathNodeSet& dead, SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds);
// To any free label-box output.
RESULT_PAIR SearchSinksByKindFixed(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state,
                                   const SPATH_PORT_KEY_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                   SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds);
// To any free device that takes several signals.
RESULT_PAIR SearchSinksByKindMulti(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state,
                                   const SPATH_PORT_KEY_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                   SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds);
// To the temporary source of a search from a device output.
RESULT_PAIR SearchSinksByKindFromPort(CSPathVistor& vistor, const SearchContext& source, const SPATH_PORT_KEY_SET& sinks,
                                      SPATH_ROAD_LIST& routes, SPathNodeSet& dead, SPathNodePortSet& failedSinks,
                                      SPATH_HOP_LIST& holds);
// From output port of node, through a temporary source attached there: the routes begin with a hop of node
// entered and left at port.
RESULT_PAIR SearchFromPort(CSPathVistor& vistor, const std::shared_ptr<CSPathDevice>& node, std::int32_t port,
                           const SPATH_PORT_KEY_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                           SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds);

// The inner-window pass towards target: each sink at its input, in set order; a failing sink enters
// failedSinks and ends the pass with routes emptied.
RESULT_PAIR SearchInnerSinksTo(CSPathVistor& vistor, const SPathSearchTarget& target,
                               const SPATH_INNER_SINK_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                               SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds);
RESULT_PAIR SearchInnerSinksFromPort(CSPathVistor& vistor, const SearchContext& source, const SPATH_INNER_SINK_SET& sinks,
                                     SPATH_ROAD_LIST& routes, SPathNodeSet& dead, SPathNodePortSet& failedSinks,
                                     SPATH_HOP_LIST& holds);
RESULT_PAIR SearchInnerSinksFixed(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state,
                                  const SPATH_INNER_SINK_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                  SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds);
RESULT_PAIR SearchInnerSinksMulti(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state,
                                  const SPATH_INNER_SINK_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                  SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds);
RESULT_PAIR SearchInnerFromPort(CSPathVistor& vistor, const std::shared_ptr<CSPathDevice>& node, std::int32_t port,
                                const SPATH_INNER_SINK_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds);
