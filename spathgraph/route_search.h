#pragma once
// The route search: a depth-first walk upstream from a display-side node towards a target, hop by hop,
// trying the sources of each port in the order the candidate enumeration gives. On the way back every
// level adds its hop to the route, asks the node's rules, and keeps a tentative mark of use on the output
// it took, so that later routes of the same request see that capacity as taken.
//
// One recursive step serves every search; the target (search_target.h) says where a route ends. Two
// drivers call it: the start-node driver enters the first node at its inputs and makes it the route's
// destination; the start-port driver enters the first node at an output, as any other hop.
#include <cstdint>
#include <iterator>
#include <memory>
#include <set>

#include "core/result_pair.h"
#include "core/window_records.h"
#include "spathgraph/search_hop.h"
#include "spathgraph/search_sets.h"

class CSPathDevice;
class CSPathVistor;
class SPathSearchTarget;

// What both kinds of search work with. Null sets count as empty; routes, hops, dead, forbidden, used and
// visited are required.
struct SPathSearchBase {
  CSPathVistor* vistor = nullptr;
  const SPathSearchTarget* target = nullptr;
  bool enumFlag = false;                  // prefer the nodes of enumSet
  const SPathNodeSet* enumSet = nullptr;
  SPATH_ROAD_LIST* routes = nullptr;      // receives the route (emptied first)
  SPATH_HOP_LIST* hops = nullptr;         // receives the route's marks of use
  SPathDeadSet* dead = nullptr;           // nodes not to enter; failures are remembered here
  SPathForbiddenSet* forbidden = nullptr; // (node, input) pairs not to use
  SPathNodeSet* used = nullptr;           // nodes a route of the request has passed
  SPathNodeSet* visited = nullptr;        // nodes on the current path
  const SPathBoardPorts* boardPorts = nullptr;
  const SPathNodeSet* sharing1 = nullptr; // in fan-out searches: the primary path's nodes
  const SPathNodeSet* sharing2 = nullptr;
};

// A start-node search: routes from the inputs of startNode (or the one input given) up to the target.
struct SPathStartNodeSearch : SPathSearchBase {
  CSPathDevice* startNode = nullptr;
  std::int32_t input = -1;                // -1: every input
  SPATH_ROAD_LIST* extra = nullptr;       // receives the fan-out routes found on the way (required)
  const std::set<std::int32_t>* excludedInputs = nullptr;  // inputs of startNode not to start from
  std::uint8_t* fanOutFlag = nullptr;     // set when a fan-out ran; null: the search's own
};
RESULT_PAIR SearchFromStartNode(const SPathStartNodeSearch& search);
// The members every caller gives; the others are left empty for the caller to set.
SPathStartNodeSearch MakeStartNodeSearch(CSPathVistor& vistor, CSPathDevice& startNode, const SPathSearchTarget& target,
                                         SPATH_ROAD_LIST& routes, SPATH_ROAD_LIST& extra, SPATH_HOP_LIST& hops,
                                         SPathDeadSet& dead, SPathForbiddenSet& forbidden, SPathNodeSet& used,
                                         SPathNodeSet& visited);

// A start-port search: routes from output port of startNode up to the target; startNode is the last hop
// of every route and the destination end stays open. Fan-out routes follow the routes found in routes.
struct SPathStartPortSearch : SPathSearchBase {
  std::shared_ptr<CSPathDevice> startNode;
  std::int32_t port = -1;
  SPathNodeSet* pathDvs = nullptr;  // DVS and preview nodes on the path (null: the search's own)
  SPathNodeSet* pathOther = nullptr;
};
RESULT_PAIR SearchFromStartPort(const SPathStartPortSearch& search);

// Moves every route of from to the end of to, leaving from empty: a route holds a list of hops and their
// texts, which a copy would allocate again.
inline void MoveRoutes(SPATH_ROAD_LIST& from, SPATH_ROAD_LIST& to) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  from.clear();
}
