/*
 * Asks the rules whether a route may step into a node, and records routes as they come and go.
 * Marking a list handles each route's destination first and then its hops from the source side,
 * giving each the element that feeds it. A hop changes the use count and owner of its output link,
 * fires the node's callbacks and informs the rules. A release undoes an occupation only when it
 * repeats the same ports, because decollator outputs are also counted per input.
 */
#include "spathgraph/route_occupancy.h"

#include <type_traits>

#include "core/type_codes.h"
#include "spathgraph/device_rule.h"
#include "spathgraph/headwaters.h"
#include "spathgraph/inport_rule.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

namespace {

const std::string kNoName;

constexpr RESULT_PAIR kAllowed{0, result_module::kSignalPath};

// The upstream element as the rules see it. The input-port rule gets no signal kinds (it looks the
// output's kind up itself); the device rules get both.
CInportHeadwater InportHeadwater(const SPathUpstream& upstream, IGenSPathHeadwater* generator) {
  return CInportHeadwater(upstream.name ? *upstream.name : kNoName, upstream.type, upstream.inPort, upstream.outPort, 0,
                          0, generator);
}
CInportHeadwater DeviceHeadwater(const SPathUpstream& upstream, IGenSPathHeadwater* generator) {
  return CInportHeadwater(upstream.name ? *upstream.name : kNoName, upstream.type, upstream.inPort, upstream.outPort,
                          upstream.inKind, upstream.outKind, generator);
}

// The device rule of the upstream element's model, asked about the step into node: none without a model
// or a rule for it.
template <typename Answer, typename Ask>
Answer AskDeviceRule(const SPathUpstream& upstream, const std::string& nodeName, std::int32_t nodeType, std::int32_t in,
                     std::int32_t out, IGenSPathHeadwater* generator, Answer none, Ask ask) {
  // The model comes from the upstream element, so the rule belongs to the feeding device and not
  // to the node entered. Without a model or a rule the caller's none is the answer: allowed for a
  // check, -1 for the counting calls.
  CInportHeadwater source = DeviceHeadwater(upstream, generator);
  const std::string* model = source.GetModel();
  if (!model || model->empty()) return none;
  const auto rule = CSPathVistor::Instance().FindDeviceRule(*model);
  if (!rule) return none;
  CInportHeadwater target(nodeName, nodeType, in, out, 0, 0, nullptr);
  return ask(*rule, source, target);
}

// The pointer carries no ownership: it is good only as long as the graph keeps the node.
CSPathDevice* NodeOf(const SPathUpstream& upstream) {
  if (!upstream.name) return nullptr;
  return CSPathVistor::Instance().FindDevice(*upstream.name).get();
}

// Both OccupyHop and ReleaseHop leave at once for these kinds. The two must agree, or the use
// counts would drift.
bool IsUncounted(const CSPathDevice& node) { return node.type == restype::kDvs || node.type == restype::kPreview; }

std::int32_t InputKind(const CSPathDevice& node, std::int32_t port) {
  const inport_link_channel* link = node.FindInLink(port);
  return link ? link->Kind() : 0;
}
std::int32_t OutputKind(const CSPathDevice& node, std::int32_t port) {
  const auto link = node.GetOutLink(port);
  return link ? link->Kind() : 0;
}

template <typename Road>
void MarkRoute(const Road& road, SPATH_CALLBACK_CONTEXT* context, IGenSPathHeadwater* generator, bool release) {
  CSPathVistor& graph = CSPathVistor::Instance();
  const SPATH_ROAD_END* source = road_parts::Source(road);
  const std::size_t hops = road_parts::HopCount(road);
  const auto upstreamOf = [&](std::size_t i) {
    // The element feeding hop i (i == hops: the destination). A missing element leaves an empty upstream.
    for (std::size_t k = i; k > 0; --k) {
      // Null hops are stepped over backwards. With hops A, null, C, the upstream of C is A, that
      // of the destination is C, and that of A is the source.
      if (const SPATH_ROUTING* hop = road_parts::Hop(road, k - 1)) return SPathUpstream::FromHop(*hop);
    }
    return source ? SPathUpstream::FromSource(*source) : SPathUpstream{};
  };

  // At the destination the route does not leave again, hence output -1 and kind 0. Only the rules
  // are told: no link is counted, and their answer is dropped, so no callback fires.
  if (const SPATH_ROAD_END* destination = road_parts::Destination(road)) {
    if (const auto node = graph.FindDevice(destination->oid)) {
      const SPathUpstream upstream = upstreamOf(hops);
      if (release) {
        ReleaseRules(*node, destination->channel, destination->channeloutput, -1, 0, upstream, generator);
      } else {
        OccupyRules(*node, destination->channel, destination->channeloutput, -1, 0, upstream, generator);
      }
    }
  }
  for (std::size_t i = 0; i < hops; ++i) {
    const SPATH_ROUTING* hop = road_parts::Hop(road, i);
    if (!hop) continue;
    // A hop whose node is gone is passed over, and still feeds the next one.
    const auto node = graph.FindDevice(hop->oid);
    if (!node) continue;
    if (release) {
      ReleaseHop(*node, hop->inport, hop->outport, context, upstreamOf(i), generator);
    } else {
      OccupyHop(*node, hop->inport, hop->outport, context, upstreamOf(i), generator);
    }
  }
}

template <typename RouteList>
RESULT_PAIR MarkRoutes(const RouteList& routes, SPATH_CALLBACK_CONTEXT* context, bool release) {
  // One generator over the whole list serves all its routes. It lives on this stack frame, so a
  // rule must not keep the pointer beyond the call.
  CGenSPathHeadwater<RouteList> generator(&routes);
  for (const auto& element : routes) {
    // Lists of routes and lists of pointers to routes share this loop; a null pointer is skipped.
    if constexpr (std::is_pointer_v<std::decay_t<decltype(element)>>) {
      if (element) MarkRoute(*element, context, &generator, release);
    } else {
      MarkRoute(element, context, &generator, release);
    }
  }
  // Marking cannot be refused: the rules' answers never reach this result, so a caller that needs
  // permission has to ask CheckRules first.
  return kAllowed;
}

}  // namespace

namespace {

// Tells node's input-port rule, and for IP video the upstream model's device rule, that a route comes or
// goes; the input-port rule's answer (-1 without a rule).
std::int32_t CountAtRules(bool release, CSPathDevice& node, std::int32_t in, std::int32_t inKind, std::int32_t out,
                          std::int32_t outKind, const SPathUpstream& upstream, IGenSPathHeadwater* generator) {
  std::int32_t answer = -1;
  if (node.inportRule) {
    CInportHeadwater source = InportHeadwater(upstream, generator);
    if (release) {
      answer = node.inportRule->ReleaseRoute(in, inKind, out, outKind, source);
    } else {
      answer = node.inportRule->OccupyRoute(in, inKind, out, outKind, source);
      // The rule may now serve several sources on an input of a multi-signal node that shares it.
      if (CSPathVistor* graph = node.Owner()) graph->MultiSignalWatch().NoteRuleCounted(*node.inportRule);
    }
  }
  // The same condition as in CheckRules, so that the device rule counts the steps it is asked
  // about. Its answer is dropped; only that of the input-port rule goes back.
  if (inKind == sigtype::kIpVideo) {
    if (release) {
      ReleaseDeviceRule(upstream, node.name, node.type, in, out, generator);
    } else {
      OccupyDeviceRule(upstream, node.name, node.type, in, out, generator);
    }
  }
  return answer;
}

}  // namespace

// The upstream points at the hop's name instead of copying it, so the hop must outlive it. The
// initialisers go by position, with the output port before the input port.
SPathUpstream SPathUpstream::FromHop(const SPATH_ROUTING& hop) {
  return {&hop.oid, hop.type, hop.outport, hop.inport, hop.inportoutput, hop.outportoutput};
}

// A source has no input: port -1 and kind 0 fill those places, and its channel serves as the
// output port.
SPathUpstream SPathUpstream::FromSource(const SPATH_ROAD_END& source) {
  return {&source.oid, source.type, source.channel, -1, 0, source.channeloutput};
}

// A route without hops is fed by its source directly. The result points into road, which must stay
// in place while it is used.
SPathUpstream SPathUpstream::OfDestination(const SPATH_ROAD& road) {
  return road.routing.empty() ? FromSource(road.src) : FromHop(road.routing.back());
}

RESULT_PAIR CheckDeviceRule(const SPathUpstream& upstream, const std::string& nodeName, std::int32_t nodeType,
                            std::int32_t in, std::int32_t out, IGenSPathHeadwater* generator) {
  return AskDeviceRule(upstream, nodeName, nodeType, in, out, generator, kAllowed,
                       [](CSPathDeviceRule& rule, ISPathHeadwater& source, ISPathHeadwater& target) {
                         return rule.CheckRoute(source, target);
                       });
}

std::int32_t OccupyDeviceRule(const SPathUpstream& upstream, const std::string& nodeName, std::int32_t nodeType,
                              std::int32_t in, std::int32_t out, IGenSPathHeadwater* generator) {
  return AskDeviceRule(upstream, nodeName, nodeType, in, out, generator, -1,
                       [](CSPathDeviceRule& rule, ISPathHeadwater& source, ISPathHeadwater& target) {
                         return rule.OccupyRoute(source, target);
                       });
}

std::int32_t ReleaseDeviceRule(const SPathUpstream& upstream, const std::string& nodeName, std::int32_t nodeType,
                               std::int32_t in, std::int32_t out, IGenSPathHeadwater* generator) {
  return AskDeviceRule(upstream, nodeName, nodeType, in, out, generator, -1,
                       [](CSPathDeviceRule& rule, ISPathHeadwater& source, ISPathHeadwater& target) {
                         return rule.ReleaseRoute(source, target);
                       });
}

// The input-port rule is asked first and the first refusal is returned. The culprit is then the
// upstream node, not the one entered, and may be null when the graph does not have it. On success
// culprit is not written.
RESULT_PAIR CheckRules(CSPathDevice& node, std::int32_t in, std::int32_t inKind, std::int32_t out,
                       std::int32_t outKind, const SPathUpstream& upstream, IGenSPathHeadwater* generator,
                       CSPathDevice** culprit) {
  if (node.inportRule) {
    CInportHeadwater source = InportHeadwater(upstream, generator);
    const RESULT_PAIR answer = node.inportRule->CheckRoute(in, inKind, out, outKind, source);
    if (answer.code != 0) {
      if (culprit) *culprit = NodeOf(upstream);
      return answer;
    }
  }
  if (inKind == sigtype::kIpVideo) {
    const RESULT_PAIR answer = CheckDeviceRule(upstream, node.name, node.type, in, out, generator);
    if (answer.code != 0) {
      if (culprit) *culprit = NodeOf(upstream);
      return answer;
    }
  }
  return kAllowed;
}

std::int32_t OccupyRules(CSPathDevice& node, std::int32_t in, std::int32_t inKind, std::int32_t out,
                         std::int32_t outKind, const SPathUpstream& upstream, IGenSPathHeadwater* generator) {
  return CountAtRules(false, node, in, inKind, out, outKind, upstream, generator);
}

std::int32_t ReleaseRules(CSPathDevice& node, std::int32_t in, std::int32_t inKind, std::int32_t out,
                          std::int32_t outKind, const SPathUpstream& upstream, IGenSPathHeadwater* generator) {
  return CountAtRules(true, node, in, inKind, out, outKind, upstream, generator);
}

void OccupyHop(CSPathDevice& node, std::int32_t in, std::int32_t out, SPATH_CALLBACK_CONTEXT* context,
               const SPathUpstream& upstream, IGenSPathHeadwater* generator) {
  if (IsUncounted(node)) return;
  const auto link = node.GetOutLink(out);
  if (!link) return;
  // The link is counted before the input is looked at, so a hop with input -1 still takes the
  // output, though without callbacks or rules. The owner is the input of the latest occupation.
  ++link->useCount;
  link->ownerInput = in;
  const bool decollator = IsDecollatorKind(node.type);
  if (decollator && node.Owner()) node.Owner()->MultiSignalWatch().NoteOutputTaken(node);
  if (in == -1) return;
  if (decollator) {
    // A decollator output may be held by several inputs at once, each with its own count. Two
    // routes from input 1 and one from input 2 give a use count of 3 and owner counts of 2 and 1.
    ++link->ownerCounts[in];
    node.connect(node.name, in, out, link->useCount, context);
  } else if (link->useCount < 4 || node.name.find(kAudioNamePrefix) != std::string::npos) {
    node.connect(node.name, in, out, link->useCount, context);
  }
  // Without an input link the output stays counted but the rules hear nothing. ReleaseHop makes
  // the same test, which keeps both sides in step.
  if (!node.FindInLink(in)) return;
  // The rules hear of the hop with the kinds the search checked it with.
  const std::int32_t answer = OccupyRules(node, in, InputKind(node, in), out, OutputKind(node, out), upstream, generator);
  if (answer >= 0) node.occupied(node.name, in, answer, context);
}

void ReleaseHop(CSPathDevice& node, std::int32_t in, std::int32_t out, SPATH_CALLBACK_CONTEXT* context,
                const SPathUpstream& upstream, IGenSPathHeadwater* generator) {
  if (IsUncounted(node)) return;
  const auto link = node.GetOutLink(out);
  if (!link) return;
  // The count stops at zero, but the steps below still run for a release that finds it there.
  if (link->useCount > 0) --link->useCount;
  // The rules and the released callback come before the owner is cleared and before any
  // disconnect.
  if (node.FindInLink(in)) {
    const std::int32_t answer =
        ReleaseRules(node, in, InputKind(node, in), out, OutputKind(node, out), upstream, generator);
    if (answer >= 0) node.released(node.name, in, answer, context);
  }
  const bool decollator = IsDecollatorKind(node.type);
  if (decollator) {
    if (const auto count = link->ownerCounts.find(in); count != link->ownerCounts.end()) {
      // Each input is disconnected when its own count runs out, even while others hold the output.
      // With counts of 2 for input 1 and 1 for input 2, the second release of input 1 disconnects
      // it and reports the one use that remains.
      if (--count->second <= 0) {
        count->second = 0;
        node.disconnect(node.name, in, out, link->useCount, context);
      }
    }
  }
  // From here on the output has no user left. Until then the owner stays as the latest occupation
  // set it.
  if (link->useCount != 0) return;
  link->ownerInput = -1;
  link->ownerCounts.clear();
  // The entry cached for this input is dropped once the output falls free, so that nothing stored
  // while it was in use is read afterwards.
  if (IsDistributorKind(node.type)) node.outputCountCache.erase(in);
  // Decollators had their disconnect per input above. Input -1 never had a connect, so it gets no
  // disconnect either.
  if (!decollator && in != -1) node.disconnect(node.name, in, out, 0, context);
}

// The three entry points differ only in the form of the list they take. The marks go to the nodes
// of the graph that Instance() returns, whichever object the call is made on.
RESULT_PAIR CSPathVistor::SetRoutesInUse(const SPATH_ROAD_LIST& routes, SPATH_CALLBACK_CONTEXT* context,
                                         bool release) {
  return MarkRoutes(routes, context, release);
}

RESULT_PAIR CSPathVistor::SetRoutesInUse2(const SPATH_ROAD_REF_LIST& routes, SPATH_CALLBACK_CONTEXT* context,
                                          bool release) {
  return MarkRoutes(routes, context, release);
}

RESULT_PAIR CSPathVistor::SetRoutesInUse3(const SPATH_ROAD_PTR_LIST& routes, SPATH_CALLBACK_CONTEXT* context,
                                          bool release) {
  return MarkRoutes(routes, context, release);
}
