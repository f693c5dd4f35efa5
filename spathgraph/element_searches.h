#pragma once
// Searches for parts of a request: further routes between a unit's window and its interface, and routes
// from a processor's input to its remaining sinks.
#include <cstdint>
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

// How many routes a window needs through input port of the named unit interface (the interface's
// capability); 1 for any other node or an unknown name.
std::int32_t InterfaceRouteCount(CSPathVistor& vistor, const std::string& name, std::int32_t port);

// count routes from startNode's inputs (not those in excludedInputs, nor inputs whose window channel is in
// use) up to output port of the named node, appended to routes; their marks of use go to hops. All or
// nothing: {0x1003, 0x80001} (routes emptied) when fewer were found or the node is unknown.
RESULT_PAIR SearchRoutesToNodePort(CSPathVistor& vistor, const std::string& name, std::int32_t port,
                                   std::int32_t count, CSPathDevice& startNode, SPATH_ROAD_LIST& routes,
                                   SPATH_HOP_LIST& hops, const std::set<std::int32_t>& excludedInputs);

// For each entry, count routes from it up to target entered at input targetPort; each route begins with
// target's hop and has no source end. Entries are searched grouped by their short key (entries of other
// kinds form one group), in the order given within a group; the dead nodes found are forgotten again after
// each group. The first failure ends the search and empties routes; then no mark of use is kept.
RESULT_PAIR SearchGroupedToFixedPort(CSPathVistor& vistor, SPATH_ROAD_LIST& routes, std::int32_t count,
                                     const std::shared_ptr<CSPathDevice>& target, std::int32_t targetPort,
                                     const std::vector<std::shared_ptr<CSPathDevice>>& entries,
                                     const SPathNodeSet& enumSet, SPathNodeSet& dead, SPATH_HOP_LIST& hops,
                                     SPathNodeSet& used);
// One entry of the above; routes found are appended with their destination and hops only.
RESULT_PAIR SearchEntryToFixedPort(CSPathVistor& vistor, CSPathDevice& entry, std::int32_t count,
                                   const std::shared_ptr<CSPathDevice>& target, std::int32_t targetPort, bool enumFlag,
                                   const SPathNodeSet& enumSet, SPathNodeSet& dead, SPATH_HOP_LIST& hops,
                                   SPathNodeSet& used, SPATH_ROAD_LIST& routes);
