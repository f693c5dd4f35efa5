#pragma once
// The searches of one kind of sink: the devices of a request's display side, sorted into units, processors
// and the rest. Each serves every search of the request layer alike; the target says which (a signal, a
// device output, a label box, a device that takes several signals).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/result_pair.h"
#include "core/window_records.h"
#include "spathgraph/search_hop.h"
#include "spathgraph/search_sets.h"

class CSPathDevice;
class CSPathVistor;
class SPathSearchTarget;

// The sink devices of one kind, each once, in the order of their names (so that two runs choose alike).
using SPathNodeBucket = std::vector<std::shared_ptr<CSPathDevice>>;
// The short keys of a bucket's devices: the text after the last "|" of their names.
using SPathShortKeySet = std::set<std::string, std::less<>>;

// The nodes the request prefers, found upstream of the bucket's devices (see CollectUpstream).
SPathNodeSet CollectRouteCandidates(const SPathNodeBucket& bucket, const SPathShortKeySet& keys);

// One route per unit sink, and for a window whose route passes an interface input that carries n routes,
// n - 1 further routes between that interface and the window. Appends, after the routes already in
// routes: per sink its further routes and its route; then every sink's fan-out routes. A failure empties
// routes.
RESULT_PAIR SearchUnitSinks(CSPathVistor& vistor, const SPathSearchTarget& target, const SPathNodeBucket& bucket,
                            const SPathShortKeySet& keys, SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& holds,
                            SPathNodeSet& dead, SPathNodeSet& used);
// The processor sinks through one processor input (see SearchProcessorNodes); when that fails for routes
// arriving with QUNDA or APP, the sinks are searched again as generic ones. A failed expansion keeps none
// of its marks of use and none of the dead nodes it found.
RESULT_PAIR SearchProcessorSinks(CSPathVistor& vistor, const SPathSearchTarget& target, const SPathShortKeySet& keys,
                                 const SPathNodeBucket& bucket, SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& holds,
                                 SPathNodeSet& dead, SPathNodePortSet& failedSinks, SPathNodeSet& used);
// One route per sink. routes ends as: the first sink's fan-out routes, the routes it held before, the
// first sink's route, then per further sink its fan-out routes and its route. A failure empties routes.
RESULT_PAIR SearchGenericSinks(CSPathVistor& vistor, const SPathSearchTarget& target, const SPathNodeBucket& bucket,
                               SPATH_ROAD_LIST& routes, SPATH_HOP_LIST& holds, SPathNodeSet& dead, SPathNodeSet& used,
                               const SPathNodeSet& candidates);
