/*
 * Walks the occupancy state upstream by mutual recursion: a step on an output goes to the input
 * that owns it, and a step on an input goes to its sources and so to the next node's output. The
 * road tracers fill in the road's end at the far end of the walk and add hops while the recursion
 * returns, which orders the hops from the source side. The signal questions take similar steps but
 * answer yes or no. Each walk starts with its own empty set of visited places and hands it down by
 * reference.
 */
#include "spathgraph/route_trace.h"

#include <set>
#include <utility>

#include "core/type_codes.h"
#include "platform/text.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/road_refs.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

namespace {

using OutputsSeen = std::set<std::pair<const CSPathDevice*, std::int32_t>>;
using NodesSeen = std::set<const CSPathDevice*>;

// Drops whatever roads the list held, so a caller that wants to keep others has to trace into a
// separate list.
SPATH_ROAD& OneRoad(SPATH_ROAD_LIST& routes) {
  routes.clear();
  return routes.emplace_back();
}

std::int32_t LinkKind(const std::shared_ptr<dynamic_outport_link>& link) { return link ? link->Kind() : 0; }

// Appends node's hop (fed from input, leaving by port) to every road.
void AppendHop(SPATH_ROAD_LIST& routes, const CSPathDevice& node, std::int32_t input, std::int32_t port,
               std::int32_t kind) {
  // A node that is not a real device is passed through without leaving a hop.
  if (!node.realDevice) return;
  for (SPATH_ROAD& road : routes) {
    SPATH_ROUTING hop;
    hop.oid = node.name;
    hop.type = node.type;
    hop.inport = input;
    // Read before the push, so this is the kind the road had on reaching the node, not the kind it
    // leaves with.
    hop.inportoutput = road_parts::LastKind(road);
    hop.outport = port;
    hop.outportoutput = kind;
    road.routing.push_back(std::move(hop));
  }
}

void TraceInput(CSPathDevice& node, std::int32_t port, SPATH_ROAD_LIST& routes, OutputsSeen& seen);

void TraceFrom(SPATH_ROAD_LIST& routes, CSPathDevice& node, std::int32_t port, OutputsSeen& seen) {
  const auto link = node.GetOutLink(port);
  // An output met again on the way up closes a loop: the trace ends there as at a free output.
  if (link && link->useCount > 0 && seen.emplace(&node, port).second) {
    // With output 2 owned by input 5, the trace goes on from input 5 and the hop is added
    // afterwards as 5 in, 2 out. Adding it before the recursion would lose it, since the far end
    // clears the list.
    const std::int32_t owner = link->ownerInput;
    TraceInput(node, owner, routes, seen);
    AppendHop(routes, node, owner, port, LinkKind(link));
    return;
  }
  // No hop is added for this node: the free or repeated output itself becomes the source end of
  // the road.
  SPATH_ROAD& road = OneRoad(routes);
  road.src.oid = node.name;
  road.src.type = node.type;
  road.src.channel = port;
  road.src.channeloutput = LinkKind(link);
}

void TraceInput(CSPathDevice& node, std::int32_t port, SPATH_ROAD_LIST& routes, OutputsSeen& seen) {
  bool traced = false;
  if (inport_link_channel* input = node.FindInLink(port)) {
    input->ForEachSource([&](const spath_port& source) {
      // Set for whichever source comes first, because the visit stops after one; the open road
      // below is then not written over the result.
      traced = true;
      if (source.GetType() == restype::kSignal) {
        const std::int32_t kind = source.GetSignalType();
        SPATH_ROAD& road = OneRoad(routes);
        road.src.oid = source.Name();
        road.src.type = restype::kSignal;
        road.src.channel = source.Port();
        road.src.channeloutput = kind;
        // This is the input next to the signal. When the trace began further downstream, the
        // destination stays at this node until StampRouteTarget overwrites it.
        road.dest.oid = node.name;
        road.dest.type = node.type;
        road.dest.channel = port;
        road.dest.channeloutput = kind;
      } else if (const auto upstream = source.LockDevice()) {
        TraceFrom(routes, *upstream, source.Port(), seen);
      }
      return true;
    });
  }
  if (traced) return;
  SPATH_ROAD& road = OneRoad(routes);
  road.dest.oid = node.name;
  road.dest.type = node.type;
  road.dest.channel = port;
  if (const inport_link_channel* input = node.FindInLink(port); input && !input->signalTypes.empty()) {
    road.dest.channeloutput = input->Kind();
  }
}

// One input's sources: a signal answers; a device continues through the input routed to its output.
bool SignalThroughInput(CSPathDevice& node, inport_link_channel& input, std::string& signal, NodesSeen& seen);

bool SignalAt(CSPathDevice& node, std::int32_t port, std::string& signal, NodesSeen& seen) {
  // A node is tried once per walk, whichever output leads to it, so a loop ends here with signal
  // unchanged.
  if (!seen.insert(&node).second) return false;
  if (inport_link_channel* input = node.FindInLink(port); input && SignalThroughInput(node, *input, signal, seen)) {
    return true;
  }
  // The fallback visits the given port again as well, which costs little: the nodes behind it are
  // already in seen.
  for (auto& [number, input] : node.inputs) {
    if (SignalThroughInput(node, input, signal, seen)) return true;
  }
  return false;
}

bool SignalThroughInput(CSPathDevice&, inport_link_channel& input, std::string& signal, NodesSeen& seen) {
  bool found = false;
  input.ForEachSource([&](const spath_port& source) {
    if (source.GetType() == restype::kSignal) {
      signal = source.Name();
      found = true;
      return true;
    }
    const auto upstream = source.LockDevice();
    const auto link = source.GetLink();
    // Goes by the owner input alone and does not ask whether the output is in use, unlike the
    // tracers above.
    if (upstream && link) found = SignalAt(*upstream, link->ownerInput, signal, seen);
    return found;
  });
  return found;
}

bool SignalOnOutput(CSPathDevice& node, const std::string& signal, std::int32_t port, std::int32_t& out,
                    NodesSeen& seen);

// A signal with another name is passed over, but the first live device decides the answer, yes or
// no, and ends the visit.
bool InputCarries(CSPathDevice& node, std::int32_t input, const std::string& signal, NodesSeen& seen) {
  inport_link_channel* link = node.FindInLink(input);
  if (!link) return false;
  bool carries = false;
  link->ForEachSource([&](const spath_port& source) {
    if (source.GetType() == restype::kSignal) {
      carries = platform::EqualsNoCase(source.Name(), signal);
      return carries;
    }
    if (const auto upstream = source.LockDevice()) {
      // The upstream output is given by the source, so the number reported back has no use here.
      std::int32_t ignored = -1;
      carries = SignalOnOutput(*upstream, signal, source.Port(), ignored, seen);
      return true;
    }
    return false;
  });
  return carries;
}

bool SignalOnOutput(CSPathDevice& node, const std::string& signal, std::int32_t port, std::int32_t& out,
                    NodesSeen& seen) {
  // Reset before any test, so a caller reads -1 when no output got as far as being tried.
  out = -1;
  if (!seen.insert(&node).second) return false;
  // Compared without case. If it matches, outputs of every kind count on this node; the test is
  // made afresh for each node upstream.
  const bool named = platform::EqualsNoCase(GetNameTail(signal), node.ShortKey());
  const auto test = [&](std::int32_t number, const dynamic_outport_link& link) {
    if (!named && link.signalTypes.count(sigtype::kAudio) == 0) return false;
    if (link.useCount < 1) return false;
    // Written before the answer is known: after a false result, out holds the last output whose
    // owner input was looked at.
    out = number;
    return InputCarries(node, link.ownerInput, signal, seen);
  };
  if (port != -1) {
    const auto link = node.GetOutLink(port);
    return link && test(port, *link);
  }
  for (const auto& [number, link] : node.outputs) {
    if (test(number, *link)) return true;
  }
  return false;
}

void NamedSourceTrace(SPATH_ROAD_LIST& routes, CSPathDevice& node, std::int32_t port, const std::string& name,
                      std::int32_t lowestPort, OutputsSeen& seen) {
  const auto link = node.GetOutLink(port);
  // The pair is recorded only for an output in use, and a node may be passed again through a
  // different output.
  if (!link || link->useCount <= 0 || !seen.emplace(&node, port).second) return;
  const std::int32_t owner = link->ownerInput;
  if (inport_link_channel* input = node.FindInLink(owner)) {
    input->ForEachSource([&](const spath_port& source) {
      // The ports compare as unsigned numbers: with lowestPort 5, port 3 is refused, while a
      // source port of -1 becomes the largest value and passes any limit.
      if (platform::EqualsNoCase(source.GetName(), name) &&
          static_cast<std::uint32_t>(source.Port()) >= static_cast<std::uint32_t>(lowestPort)) {
        const auto sourceLink = source.GetLink();
        SPATH_ROAD& road = OneRoad(routes);
        SPATH_ROUTING hop;
        hop.oid = source.GetName();
        hop.type = source.GetType();
        hop.outport = source.Port();
        hop.outportoutput = source.GetSignalType();
        // The named source becomes the first hop, fed from the input that owns its output, or from
        // -1 when it has no link.
        hop.inport = sourceLink ? sourceLink->ownerInput : -1;
        hop.inportoutput = LinkKind(sourceLink);
        road.routing.push_back(std::move(hop));
        return true;
      }
      if (const auto upstream = source.LockDevice(); upstream && source.GetType() != restype::kSignal) {
        NamedSourceTrace(routes, *upstream, source.Port(), name, lowestPort, seen);
      }
      return false;
    });
  }
  // Runs as each level returns, so the hops follow the named source in downstream order; with an
  // empty list it adds nothing.
  AppendHop(routes, node, owner, port, LinkKind(link));
}

}  // namespace

void TracePort(CSPathDevice& node, std::int32_t port, SPATH_ROAD_LIST& routes) {
  OutputsSeen seen;
  TraceInput(node, port, routes, seen);
}

void TraceOutput(SPATH_ROAD_LIST& routes, CSPathDevice& node, std::int32_t port) {
  OutputsSeen seen;
  TraceFrom(routes, node, port, seen);
}

void StampRouteTarget(SPATH_ROAD_LIST::iterator first, SPATH_ROAD_LIST::iterator last, const std::string& name,
                      std::int32_t port, const CSPathDevice& node) {
  for (; first != last; ++first) {
    first->dest.oid = name;
    first->dest.channel = port;
    first->dest.type = node.type;
    // A road without a known kind keeps the destination kind the trace gave it.
    if (const std::int32_t kind = road_parts::LastKind(*first); kind != 0) first->dest.channeloutput = kind;
  }
}

bool GetPortSignal(CSPathDevice& node, std::int32_t port, std::string& signal) {
  NodesSeen seen;
  return SignalAt(node, port, signal, seen);
}

bool IsSignalOnOutput(CSPathDevice& node, const std::string& signal, std::int32_t port, std::int32_t& out) {
  NodesSeen seen;
  return SignalOnOutput(node, signal, port, out, seen);
}

void TraceOutputToNamedSource(SPATH_ROAD_LIST& routes, CSPathDevice& node, std::int32_t port, const std::string& source,
                              std::int32_t lowestPort) {
  OutputsSeen seen;
  NamedSourceTrace(routes, node, port, source, lowestPort, seen);
}

bool FindFreeHighInput(CSPathDevice& node, std::int32_t& input, std::int32_t& sourcePort) {
  // The inputs are ordered by number, so the lowest one that qualifies wins. Both results are
  // written only on success.
  for (auto it = node.inputs.lower_bound(0xFF09); it != node.inputs.end(); ++it) {
    bool found = false;
    it->second.ForEachSource([&](const spath_port& source) {
      if (source.GetType() == restype::kSignal) return false;
      const auto link = source.GetLink();
      if (!link || link->useCount != 0) return false;
      input = it->first;
      sourcePort = source.Port();
      found = true;
      return true;
    });
    if (found) return true;
  }
  return false;
}

void CSPathVistor::TraceRouteAtPort(const std::string& name, std::int32_t port, SPATH_ROAD_LIST& routes) {
  const auto node = FindDevice(name);
  if (!node) return;
  // Traced apart and appended, so that a caller collecting the routes of several ports keeps the others.
  SPATH_ROAD_LIST traced;
  TracePort(*node, port, traced);
  // The trace leaves no road when the first source is neither a signal nor a device that still
  // exists; the caller then gets an empty road carrying just the destination.
  if (traced.empty()) traced.emplace_back();
  // Kept as an index because the appends may move the list and invalidate iterators. With 3 roads
  // already collected, stamping starts at index 3 and leaves those alone.
  const std::size_t first = routes.size();
  for (SPATH_ROAD& road : traced) routes.push_back(std::move(road));
  StampRouteTarget(routes.begin() + static_cast<std::ptrdiff_t>(first), routes.end(), name, port, *node);
}

bool CSPathVistor::GetPortSignalName(std::string& signal, const std::string& name, std::int32_t port) {
  // Cleared first, so an unknown device or a failed search leaves an empty name, not the caller's
  // earlier one.
  signal.clear();
  const auto node = FindDevice(name);
  if (!node) return false;
  return GetPortSignal(*node, port, signal);
}
