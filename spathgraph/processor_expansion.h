#pragma once
// Processor sinks: a display processor takes one signal at one input and shows it on several outputs.
// One route is searched to one of the request's processor sinks; the others get routes from that route's
// processor input, each sharing the first route's upstream part.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result_pair.h"
#include "core/window_records.h"
#include "spathgraph/search_hop.h"
#include "spathgraph/search_sets.h"

class CSPathDevice;
class CSPathVistor;
class SPathSearchTarget;

// The sinks in bucket (in the order given) searched towards target. On success routes receives, after
// the routes it held, the first sink's route and fan-out routes, each followed by the routes from its
// processor input to the remaining sinks; on failure it is left as it was. fallBack is written
// once a route was found: set when a route arrived with QUNDA or APP (the caller then retries the sinks
// as generic ones). The marks of use go to holds.
RESULT_PAIR SearchProcessorNodes(CSPathVistor& vistor, const SPathSearchTarget& target, const SPathNodeSet& candidates,
                                 SPATH_HOP_LIST& holds, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                 SPathNodePortSet& failedSinks, SPathNodeSet& used, std::uint8_t& fallBack,
                                 std::vector<std::shared_ptr<CSPathDevice>> bucket);

// The route's processor hop: the first processor hop (from the source side) that does not leave with IP
// video; port and kind receive its input and input kind, position its index, node its node (kept when it
// already is that node). Without one: the route's destination, at its channel, position = the hop count.
// fallBack is set when the route arrives with QUNDA or APP.
void FindProcessorHop(CSPathVistor& vistor, const SPATH_ROAD& route, std::shared_ptr<CSPathDevice>& node,
                      std::int32_t& port, std::int32_t& kind, std::size_t& position, std::uint8_t& fallBack);

// Puts upstream in front of every route of routes: its hops before theirs, its source end as theirs, and
// their first hop entered where upstream ends.
void JoinRoutes(const SPATH_ROAD& upstream, SPATH_ROAD_LIST& routes);
