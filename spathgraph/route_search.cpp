#include "spathgraph/route_search.h"

#include <optional>

#include "core/type_codes.h"
#include "platform/text.h"
#include "spathgraph/candidate_enumeration.h"
#include "spathgraph/headwaters.h"
#include "spathgraph/inport_rule.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/route_occupancy.h"
#include "spathgraph/search_target.h"
#include "spathgraph/road_refs.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

namespace {

using spath_search::Code;
using spath_search::kSuccess;


// What every level of one search works with; a level hands a copy down, changed where it must.
struct SearchState {
  CSPathVistor* vistor = nullptr;
  std::size_t depth = 0;  // the levels above this one: a route found here gets at most one hop from each
  const SPathSearchTarget* target = nullptr;
  // Where the search began: fan-out completions search their sibling routes from the same place.
  CSPathDevice* startNode = nullptr;
  std::int32_t startInput = -1;  // the start node's input of the current attempt, or the start port
  std::int32_t startKind = 0;
  bool fromStartPort = false;
  bool enumFlag = false;
  const SPathNodeSet* enumSet = nullptr;
  SPATH_ROAD_LIST* routes = nullptr;
  SPATH_ROAD_LIST* extra = nullptr;
  std::uint8_t* fanOutFlag = nullptr;
  SPATH_HOP_LIST* hops = nullptr;
  SPathDeadSet* dead = nullptr;
  SPathForbiddenSet* forbidden = nullptr;
  SPathNodeSet* used = nullptr;
  SPathNodeSet* visited = nullptr;
  SPathNodeSet* pathDvs = nullptr;
  SPathNodeSet* pathOther = nullptr;
  bool linkFlag = false;
  bool firstTry = true;
  const SPathModelFilter* modelFilter = nullptr;
  bool modelSeen = false;
  const SPathBoardPorts* boardPorts = nullptr;
  const SPathNodeSet* sharing1 = nullptr;
  const SPathNodeSet* sharing2 = nullptr;
  SPathNodeSet* banned = nullptr;
};

// The state of a search's first level, from what its driver was given.
SearchState StateOf(const SPathSearchBase& search) {
  SearchState state;
  state.vistor = search.vistor;
  state.target = search.target;
  state.enumFlag = search.enumFlag;
  state.enumSet = search.enumSet;
  state.routes = search.routes;
  state.hops = search.hops;
  state.dead = search.dead;
  state.forbidden = search.forbidden;
  state.used = search.used;
  state.visited = search.visited;
  state.boardPorts = search.boardPorts;
  state.sharing1 = search.sharing1;
  state.sharing2 = search.sharing2;
  return state;
}

bool IsDvsOrPreview(const CSPathDevice& node) { return node.type == restype::kDvs || node.type == restype::kPreview; }

// Drops an attempt: its marks of use, its routes and the fan-out routes it added.
void ForgetAttempt(SPATH_HOP_LIST& hops, SPATH_ROAD_LIST& routes, SPATH_ROAD_LIST& extra, std::size_t extraMark) {
  hops.clear();
  routes.clear();
  extra.resize(extraMark);
}

// A rule's refusal, with the node it blames and that node's input on the route.
struct Refusal {
  RESULT_PAIR code;
  CSPathDevice* culprit = nullptr;
  std::int32_t culpritInput = -1;
};

// The route is complete at port: the source end.
RESULT_PAIR CompleteAtSource(const SearchState& state, spath_port& port, const CSPathDevice* node) {
  state.routes->clear();
  SPATH_ROAD& road = state.routes->emplace_back();
  road.routing.reserve(state.depth);
  std::int32_t kind = port.GetSignalType();
  road.src.channeloutput = kind;
  road.src.model = port.GetModel();
  if (port.GetType() != restype::kSignal) {
    if (!node || !node->realDevice) return kSuccess;  // a virtual source leaves the end unnamed
    road.src.oid = node->name;
    road.src.type = node->type;
  } else {
    // A search's temporary source is no signal the host knows.
    if (kind == 0 && (!node || node->realDevice)) {
      SharedText model;
      if (!state.vistor->GetSignalInfo(port.GetName(), kind, model)) return Code(spath_search::kNoSignal);
      road.src.channeloutput = kind;
      road.src.model = model;
    }
    road.src.oid = port.GetName();
    road.src.type = port.GetType();
  }
  road.src.channel = port.Port();
  return kSuccess;
}

// The route begins inside node, entered at the input the target chose: one hop, held at that input.
RESULT_PAIR CompleteInside(const SearchState& state, const spath_port& port, const SPathSearchTarget::Hit& hit) {
  state.routes->clear();
  SPATH_ROAD& road = state.routes->emplace_back();
  road.routing.reserve(state.depth + 1);
  SPATH_HOP hop(port);
  hop.routing.inportoutput = hit.kind;
  hop.Stamp(hit.input);
  road.routing.push_back(hop.routing);
  state.hops->push_back(std::move(hop));
  return kSuccess;
}

RESULT_PAIR SearchUpstream(const SearchState& state, spath_port& port);

// Further routes from the same display side to the other outputs that input feeds together with port.
RESULT_PAIR FanOut(const SearchState& state, CSPathDevice& node, const spath_port& port, std::int32_t input,
                   std::int32_t count, SPATH_ROAD_LIST& found, SPATH_HOP_LIST& hops, SPathDeadSet* dead,
                   const SPathBoardPorts* boardPorts) {
  const auto siblings = ListSiblingOutputs(node, input, port.Port());
  const std::shared_ptr<CSPathDevice> self = node.shared_from_this();
  // The siblings share one set of forbidden inputs of their own.
  SPathNodePortSet forbiddenStore;
  SPathForbiddenSet forbidden(forbiddenStore);
  std::set<std::int32_t> excludedInputs;
  if (!state.fromStartPort && state.startKind != sigtype::kIpVideo) excludedInputs.insert(state.startInput);
  std::uint8_t fanOutFlag = 1;
  SPATH_HOP_LIST gathered;
  const std::size_t foundMark = found.size();

  for (const auto& [sibling, link] : siblings) {
    if (count <= 0) break;
    const SPathPortTarget target(self, sibling);
    SPATH_ROAD_LIST routes;
    SPATH_HOP_LIST siblingHops;
    SPathNodeSet visited;
    // A node that cannot reach this sibling output may still carry the source to another sink: what the
    // sibling's search finds dead stays with it.
    SPathDeadSet siblingDead(dead);
    SPathSearchBase base;
    base.vistor = state.vistor;
    base.target = &target;
    base.enumFlag = state.enumFlag;
    base.enumSet = state.enumSet;
    base.routes = &routes;
    base.hops = &siblingHops;
    base.dead = &siblingDead;
    base.forbidden = &forbidden;
    base.used = state.used;
    base.visited = &visited;
    base.boardPorts = boardPorts;
    base.sharing1 = state.pathDvs;
    base.sharing2 = state.pathOther;
    RESULT_PAIR result;
    if (state.fromStartPort) {
      SPathStartPortSearch search;
      static_cast<SPathSearchBase&>(search) = base;
      search.startNode = state.startNode->shared_from_this();
      search.port = state.startInput;
      result = SearchFromStartPort(search);
    } else {
      SPathStartNodeSearch search;
      static_cast<SPathSearchBase&>(search) = base;
      search.startNode = state.startNode;
      search.extra = &found;
      search.excludedInputs = &excludedInputs;
      search.fanOutFlag = &fanOutFlag;
      result = SearchFromStartNode(search);
    }
    if (result.Failed()) continue;
    --count;
    MoveHops(siblingHops, gathered);
    SPATH_HOP& siblingHop = gathered.emplace_back(self, sibling);
    siblingHop.Stamp(input);
    for (SPATH_ROAD& route : routes) {
      if (!state.fromStartPort) excludedInputs.insert(route.dest.channel);
      found.push_back(std::move(route));
    }
  }
  if (count > 0) {
    found.resize(foundMark);
    return spath_search::kNoRouteFound;
  }
  MoveHops(gathered, hops);
  return kSuccess;
}

// Every route of the level combined with every fan-out route: the route's source and hops, node's hop
// (when node is a device of its own), then the fan-out route's hops and destination.
void CombineFanOutRoutes(const SearchState& state, const CSPathDevice& node, std::int32_t input,
                         const SPATH_ROAD_LIST& fanRoutes) {
  for (const SPATH_ROAD& route : *state.routes) {
    for (const SPATH_ROAD& branch : fanRoutes) {
      SPATH_ROAD combined = branch;
      combined.src = route.src;
      std::vector<SPATH_ROUTING> hops = route.routing;
      if (node.realDevice) {
        SPATH_ROUTING& hop = hops.emplace_back();
        hop.oid = node.name;
        hop.model = node.model;
        hop.type = node.type;
        hop.inport = input;
        hop.inportoutput = !route.routing.empty() ? route.routing.back().outportoutput
                           : route.src.type != 0  ? route.src.channeloutput
                                                  : 0;
        hop.outport = branch.src.channel;
        hop.outportoutput = branch.src.channeloutput;
      }
      hops.insert(hops.end(), branch.routing.begin(), branch.routing.end());
      combined.routing = std::move(hops);
      state.extra->push_back(std::move(combined));
    }
  }
}

// Asks node's rules for the hop of every open route (one whose destination is not set yet) and appends
// the hop to those it passes. The first refusal ends the checks.
std::optional<Refusal> CheckOpenRoutes(const SearchState& state, CSPathDevice& node, std::int32_t input,
                                       std::int32_t output, std::int32_t outputKind, SPATH_HOP& hop) {
  CGenSPathHeadwater1 generator(state.routes);
  for (SPATH_ROAD& route : *state.routes) {
    if (route.dest.type != 0) continue;
    if (!route.routing.empty()) {
      route.dest.channeloutput = hop.routing.inportoutput = route.routing.back().outportoutput;
    } else if (route.src.type != 0) {
      route.dest.channeloutput = hop.routing.inportoutput = route.src.channeloutput;
    }
    const SPathUpstream upstream = SPathUpstream::OfDestination(route);
    CSPathDevice* culprit = nullptr;
    const RESULT_PAIR answer =
        CheckRules(node, input, route.dest.channeloutput, output, outputKind, upstream, &generator, &culprit);
    if (answer.Failed()) return Refusal{answer, culprit, upstream.inPort};
    route.routing.push_back(hop.routing);
  }
  return std::nullopt;
}

RESULT_PAIR SearchUpstream(const SearchState& state, spath_port& port) {
  const std::shared_ptr<CSPathDevice> holder = port.LockDevice();
  CSPathDevice* const node = holder.get();
  if (node && state.visited->count(node)) return spath_search::kNoRouteFound;

  const SPathSearchTarget::Hit hit = state.target->Test(port, node);
  switch (hit.outcome) {
    case SPathSearchTarget::Outcome::kSource:
      return CompleteAtSource(state, port, node);
    case SPathSearchTarget::Outcome::kInside:
      return CompleteInside(state, port, hit);
    case SPathSearchTarget::Outcome::kStop:
      return spath_search::kNoRouteFound;
    case SPathSearchTarget::Outcome::kMiss:
      break;
  }
  if (port.GetType() == restype::kSignal || !node) return spath_search::kNoRouteFound;

  CSPathVistor& graph = *state.vistor;
  const CSPathDevice* ipVideo = graph.IpVideoNode().get();
  // The IP-video node joins every IP source to every IP input; only through its output 1 is it a node
  // on the path like any other.
  const bool ipVideoSide = node == ipVideo && port.Port() != 1;
  const bool enteredVisited = !ipVideoSide && state.visited->insert(node).second;

  SPathEnumeration enumeration;
  enumeration.enumFlag = state.enumFlag;
  enumeration.enumSet = state.enumSet;
  enumeration.dead = state.dead;
  enumeration.used = state.used;
  enumeration.visited = state.visited;
  enumeration.linkFlag = state.linkFlag;
  enumeration.firstTry = state.firstTry;
  enumeration.modelFilter = state.modelFilter;
  enumeration.sharing1 = state.sharing1;
  enumeration.sharing2 = state.sharing2;
  SPATH_CANDIDATE_LIST candidates;
  ExpandInputs(port, enumeration, *state.fanOutFlag != 0, candidates);

  // ZAV-ZOJ517x boards are used in input pairs (1, 2), (3, 4), ...: below a board passed at input b only
  // b's pair is tried.
  const bool board = platform::EqualsNoCase(node->model, "ZAV-ZOJ517x");
  std::optional<std::uint32_t> pairIndex;
  if (board && state.boardPorts) {
    if (const auto chosen = state.boardPorts->find(node); chosen != state.boardPorts->end()) {
      pairIndex = (static_cast<std::uint32_t>(chosen->second) - 1) / 2;
    }
  }
  SPathNodeSet* pathSet = IsDvsOrPreview(*node) ? state.pathDvs : ipVideoSide ? nullptr : state.pathOther;
  const bool enteredPath = pathSet && pathSet->insert(node).second;

  RESULT_PAIR result = spath_search::kNoRouteFound;
  SPATH_HOP hop(port);
  SPATH_HOP_LIST levelHops;
  // Layers over the caller's dead nodes and forbidden inputs: what an IP-video branch or a board finds
  // stays in them.
  SPathDeadSet localDead(state.dead);
  SPathForbiddenSet localForbidden(state.forbidden);
  SPathBoardPorts boardCopy;
  bool modelSeenDown = state.modelSeen;
  bool firstTry = state.firstTry;
  const auto link = port.GetLink();
  const bool linkFlag = link && link->portFlag;
  const std::int32_t portKind = port.GetSignalType();
  const bool processorIpOutput = node->type == restype::kProcessor && link && link->Kind() == sigtype::kIpVideo;
  const bool attachedEntry = node->AttachedSources(port.Port()) != nullptr;
  bool succeeded = false;

  for (SPATH_CANDIDATE& candidate : candidates) {
    bool retry = true;
    while (retry) {
      retry = false;
      const std::shared_ptr<CSPathDevice> upstream = candidate.source.LockDevice();
      CSPathDevice* const upstreamNode = upstream.get();
      if (upstreamNode && state.banned->count(upstreamNode)) break;

      SPathDeadSet* deadDown = state.dead;
      SPathForbiddenSet* forbiddenDown = state.forbidden;
      const SPathBoardPorts* boardDown = state.boardPorts;
      if (candidate.kind == sigtype::kIpVideo) {
        if (node == ipVideo) {
          localDead.Reset();
          localForbidden.Reset();
        }
        deadDown = &localDead;
        forbiddenDown = &localForbidden;
      }
      if (processorIpOutput && (candidate.kind == sigtype::kQunda || candidate.kind == sigtype::kApp)) break;
      if (pairIndex && (static_cast<std::uint32_t>(candidate.input) - 1) / 2 != *pairIndex) break;
      if (board) {
        boardCopy = state.boardPorts ? *state.boardPorts : SPathBoardPorts{};
        boardCopy[node] = candidate.input;
        boardDown = &boardCopy;
        localDead.Reset();
        deadDown = &localDead;
      }
      if (upstreamNode && deadDown->contains(upstreamNode)) break;
      if (state.forbidden->contains({node, candidate.input})) break;
      if ((candidate.kind == sigtype::kIpVideo || candidate.kind == sigtype::kIpVideo4k) && state.modelFilter &&
          !state.modelFilter->empty() && upstreamNode) {
        const bool listed = state.modelFilter->count(upstreamNode->model) != 0;
        if (state.modelSeen) {
          // One IP-video link into a listed model per path.
          if (listed) {
            state.dead->insert(upstreamNode);
            break;
          }
          modelSeenDown = true;
        } else {
          modelSeenDown = listed;
        }
      }

      levelHops.clear();
      state.routes->clear();
      const std::size_t extraMark = state.extra->size();
      hop.Stamp(candidate.input);

      SearchState down = state;
      ++down.depth;
      down.hops = &levelHops;
      down.dead = deadDown;
      down.forbidden = forbiddenDown;
      down.boardPorts = boardDown;
      down.linkFlag = linkFlag;
      down.firstTry = firstTry;
      down.modelSeen = modelSeenDown;
      const RESULT_PAIR below = SearchUpstream(down, candidate.source);
      if (below.Failed()) {
        result = below;
        break;
      }

      // Entered through a search's temporary source, the device feeds only the output searched from.
      const std::int32_t outputs = attachedEntry ? 1 : node->GetOutputCount(candidate.input);
      if (outputs == 0) {
        levelHops.clear();
        state.routes->clear();
        break;
      }
      if (outputs > 1) {
        SPATH_ROAD_LIST fanRoutes;
        const RESULT_PAIR fanned =
            FanOut(state, *node, port, candidate.input, outputs - 1, fanRoutes, levelHops, deadDown, boardDown);
        *state.fanOutFlag = 1;
        if (fanned.Failed()) {
          state.banned->insert(state.pathDvs->begin(), state.pathDvs->end());
          result = fanned;
          levelHops.clear();
          state.routes->clear();
          break;
        }
        CombineFanOutRoutes(state, *node, candidate.input, fanRoutes);
      }

      hop.routing.inportoutput = candidate.kind;
      hop.routing.outportoutput = portKind;
      if (node->type != restype::kProcessor) state.used->insert(node);
      if (!node->realDevice) {
        succeeded = true;
        break;
      }
      const std::optional<Refusal> refusal = CheckOpenRoutes(state, *node, candidate.input, port.Port(), portKind, hop);
      if (!refusal) {
        succeeded = true;
        break;
      }

      // Refused: forget this attempt, and remember what the rule blamed.
      ForgetAttempt(levelHops, *state.routes, *state.extra, extraMark);
      result = refusal->code;
      const std::uint32_t code = refusal->code.code;
      if (refusal->culprit && refusal->culpritInput != -1) {
        if (code == spath_search::kModelRefused || code == spath_search::kHostBusy) {
          localDead.insert(refusal->culprit);
        } else if (code != spath_search::kPortTaken) {
          state.forbidden->insert({refusal->culprit, refusal->culpritInput});
        }
      }
      if (code == spath_search::kPortTaken) {
        state.forbidden->insert({node, candidate.input});
        break;
      }
      if (firstTry && upstreamNode == ipVideo) {
        // A refusal behind the IP-video node is tried once more, without the blamed device.
        firstTry = false;
        if (refusal->culprit) {
          localDead.insert(refusal->culprit);
          state.dead->insert(refusal->culprit);
          state.used->erase(refusal->culprit);
        }
        retry = true;
      }
    }
    if (succeeded) break;
  }

  if (succeeded) {
    // The route's hops pass up in this list; room for one per level at once.
    if (levelHops.capacity() == 0) levelHops.reserve(state.depth + 1);
    levelHops.push_back(std::move(hop));
    MoveHops(levelHops, *state.hops);
    result = kSuccess;
  }
  if (enteredVisited) state.visited->erase(node);
  if (enteredPath) pathSet->erase(node);
  levelHops.clear();
  hop.Unstamp();

  // A node from which no route was found is not entered again during the request, unless it was reached
  // through an output that is in use or restricted (another route could still go through it), or a
  // route of the request passes it.
  if (result.Failed() && !state.target->IsTargetNode(node) && node->name != kNoneNodeName && !port.IsBusy() &&
      !state.used->count(node)) {
    state.dead->insert(node);
  }
  return result;
}

// Closes the routes at the start node (its input start, the route's destination) and asks its rules.
std::optional<Refusal> CloseAtStart(const SPathStartNodeSearch& search, std::int32_t start) {
  CSPathDevice& node = *search.startNode;
  CGenSPathHeadwater1 generator(search.routes);
  for (SPATH_ROAD& route : *search.routes) {
    route.dest.type = node.type;
    if (node.realDevice) {
      route.dest.oid = node.name;
      route.dest.channel = start;
      route.dest.model = node.model;
      route.dest.channeloutput = road_parts::LastKind(route);
      const SPathUpstream upstream = SPathUpstream::OfDestination(route);
      CSPathDevice* culprit = nullptr;
      const RESULT_PAIR answer =
          CheckRules(node, start, route.dest.channeloutput, -1, 0, upstream, &generator, &culprit);
      if (answer.Failed()) return Refusal{answer, culprit, upstream.inPort};
      continue;
    }
    // A virtual start node is no device of its own: the last real hop ends the route.
    route.dest.channel = start;
    if (!route.routing.empty()) {
      const SPATH_ROUTING last = std::move(route.routing.back());
      route.routing.pop_back();
      route.dest.oid = last.oid;
      route.dest.type = last.type;
      route.dest.channel = last.inport;
      route.dest.channeloutput = last.inportoutput;
      route.dest.model = last.model;
    } else {
      route.dest.oid = route.src.oid;
      route.dest.channeloutput = route.src.channeloutput;
      route.dest.model = route.src.model;
    }
  }
  return std::nullopt;
}

}  // namespace

RESULT_PAIR SearchFromStartNode(const SPathStartNodeSearch& search) {
  CSPathDevice& start = *search.startNode;
  SPATH_CANDIDATE_LIST candidates;
  ListStartCandidates(start, search.input, search.enumFlag, search.enumSet, search.dead, search.used, candidates);
  const bool enteredVisited = search.visited->insert(&start).second;

  RESULT_PAIR result = spath_search::kNoRouteFound;
  SPATH_HOP_LIST hops;
  SPathNodeSet pathDvs;
  SPathNodeSet pathOther;
  SPathModelFilter modelFilter;
  std::int32_t typeSeen = 0;
  std::uint8_t ownFanOutFlag = 0;
  bool done = false;

  for (SPATH_CANDIDATE& candidate : candidates) {
    bool retry = true;
    while (retry && !done) {
      retry = false;
      if (search.excludedInputs && search.excludedInputs->count(candidate.input)) break;
      if (search.forbidden->contains({&start, candidate.input})) break;
      const auto upstream = candidate.source.LockDevice();
      // A retry after a refusal must not enter the device the refusal excluded.
      if (upstream && search.dead->contains(upstream.get())) break;
      if (upstream && upstream->type != typeSeen) {
        // A preview node names the models whose IP video it prefers.
        modelFilter.clear();
        if (upstream->type == restype::kPreview && upstream->inportRule) upstream->inportRule->ListNames(modelFilter, 0);
        typeSeen = upstream->type;
      }
      SPathNodeSet banned;
      SearchState state = StateOf(search);
      state.startNode = &start;
      state.startInput = candidate.input;
      state.startKind = candidate.kind;
      state.extra = search.extra;
      state.fanOutFlag = search.fanOutFlag ? search.fanOutFlag : &ownFanOutFlag;
      state.hops = &hops;
      state.pathDvs = &pathDvs;
      state.pathOther = &pathOther;
      state.modelFilter = &modelFilter;
      state.banned = &banned;
      const std::size_t extraMark = search.extra->size();

      result = SearchUpstream(state, candidate.source);
      if (result.Failed()) {
        ForgetAttempt(hops, *search.routes, *search.extra, extraMark);
        break;
      }
      const std::optional<Refusal> refusal = CloseAtStart(search, candidate.input);
      if (!refusal) {
        MoveHops(hops, *search.hops);
        result = kSuccess;
        done = true;
        break;
      }
      ForgetAttempt(hops, *search.routes, *search.extra, extraMark);
      result = refusal->code;
      if (!refusal->culprit || refusal->culpritInput == -1) {
        done = true;  // the source itself is refused: no other path can help
        break;
      }
      const std::uint32_t code = refusal->code.code;
      bool excluded;
      if (code == spath_search::kModelRefused || code == spath_search::kHostBusy) {
        excluded = search.dead->insert(refusal->culprit);
      } else if (code == spath_search::kPortTaken) {
        // The start input already carries another source: retrying it would find the same path again.
        search.forbidden->insert({&start, candidate.input});
        excluded = false;
      } else {
        excluded = search.forbidden->insert({refusal->culprit, refusal->culpritInput});
      }
      // Search the same input again without the blamed device or input; an exclusion that was there
      // already would only repeat the attempt.
      retry = excluded;
    }
    if (done) break;
  }
  if (enteredVisited) search.visited->erase(&start);
  return result;
}

RESULT_PAIR SearchFromStartPort(const SPathStartPortSearch& search) {
  spath_port start(search.port, search.startNode);
  SPATH_ROAD_LIST extra;
  std::uint8_t fanOutFlag = 0;
  SPathNodeSet pathDvs;
  SPathNodeSet pathOther;
  SPathNodeSet banned;
  SearchState state = StateOf(search);
  state.startNode = search.startNode.get();
  state.startInput = search.port;
  state.fromStartPort = true;
  state.extra = &extra;
  state.fanOutFlag = &fanOutFlag;
  state.pathDvs = search.pathDvs ? search.pathDvs : &pathDvs;
  state.pathOther = search.pathOther ? search.pathOther : &pathOther;
  state.banned = &banned;
  const RESULT_PAIR result = SearchUpstream(state, start);
  if (result.Succeeded()) MoveRoutes(extra, *search.routes);
  return result;
}

SPathStartNodeSearch MakeStartNodeSearch(CSPathVistor& vistor, CSPathDevice& startNode, const SPathSearchTarget& target,
                                         SPATH_ROAD_LIST& routes, SPATH_ROAD_LIST& extra, SPATH_HOP_LIST& hops,
                                         SPathDeadSet& dead, SPathForbiddenSet& forbidden, SPathNodeSet& used,
                                         SPathNodeSet& visited) {
  SPathStartNodeSearch search;
  search.vistor = &vistor;
  search.target = &target;
  search.routes = &routes;
  search.hops = &hops;
  search.dead = &dead;
  search.forbidden = &forbidden;
  search.used = &used;
  search.visited = &visited;
  search.startNode = &startNode;
  search.extra = &extra;
  return search;
}
