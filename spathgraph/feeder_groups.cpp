/*
 * Sorts sinks into groups by the device that feeds them, starts route searches at a device's
 * output port and reshapes the resulting route lists. Grouping settles a sink from its device name
 * where that is enough; otherwise it runs a pass from the fed device's audio twin and reads the
 * feeder off the routes. One template does this for both sink types, and the public functions pick
 * the type. The functions keep no state between calls. Order still matters to a caller, because
 * several route operations act on whichever hop is first at that moment.
 */
#include "spathgraph/feeder_groups.h"

#include <type_traits>

#include "core/type_codes.h"
#include "platform/text.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/processor_expansion.h"
#include "spathgraph/search_passes.h"

namespace {

SPATH_PORT_KEY_SET OneSinkSet(const SPATH_PORT_KEY& sink) { return {sink}; }
SPATH_INNER_SINK_SET OneSinkSet(const SPATH_INNER_SINK_KEY& sink) { return {sink}; }

// A pass from output port of node with sets and marks of use of its own.
template <typename Sinks>
RESULT_PAIR PassFromPort(CSPathVistor& vistor, const std::shared_ptr<CSPathDevice>& node, std::int32_t port,
                         const Sinks& sinks, SPATH_ROAD_LIST& routes) {
  SPathNodeSet dead;
  SPathNodePortSet failed;
  SPATH_HOP_LIST holds;
  if constexpr (std::is_same_v<Sinks, SPATH_PORT_KEY_SET>) {
    return SearchFromPort(vistor, node, port, sinks, routes, dead, failed, holds);
  } else {
    return SearchInnerFromPort(vistor, node, port, sinks, routes, dead, failed, holds);
  }
}

// The feeder of one sink found on the routes from the fed device's audio twin; empty when none.
std::string FeederOnRoutes(CSPathVistor& vistor, const SPATH_ROAD_LIST& routes) {
  for (const SPATH_ROAD& route : routes) {
    // Read from the sink's end, so the line board nearest the sink decides. The first route
    // holding such a board settles the answer and later routes are not read.
    for (auto hop = route.routing.rbegin(); hop != route.routing.rend(); ++hop) {
      const std::string board(GetNameTail(hop->oid));
      if (!vistor.IsZavLineProcessor(board)) continue;
      if (!vistor.IsAudioProcessor(board)) return board;
      const std::string twin = MakeAudioNodeName(board);
      int boards = 0;
      bool passesTwin = false;
      for (const SPATH_ROUTING& other : route.routing) {
        boards += other.type == restype::kProcessor && vistor.IsZavLineProcessor(other.oid);
        passesTwin = passesTwin || platform::EqualsNoCase(other.oid, twin);
      }
      // An audio board counts as the feeder itself only when it is the sole board on the route and
      // its twin is not passed. With two boards on the route, the twin of the one nearer the sink
      // is returned.
      return !passesTwin && boards == 1 ? board : twin;
    }
  }
  // No route meets a line board: the hop before the last of the first route is taken, so A, B, C
  // gives B. Its full name is returned, not the tail used for boards. A single hop gives no
  // feeder.
  if (!routes.empty() && routes.front().routing.size() >= 2) {
    const auto& hops = routes.front().routing;
    return hops[hops.size() - 2].oid;
  }
  return {};
}

// Adds to feeders without clearing it, so the map should come in empty: the result tells whether
// it holds anything at the end. On false it may keep the groups of sinks handled earlier.
template <typename Sinks, typename Feeders>
bool GroupByFeeder(CSPathVistor& vistor, const std::string& processor, const SPATH_KIND_PORTS& ports,
                   const Sinks& sinks, Feeders& feeders) {
  for (const auto& sink : sinks) {
    const std::string device(GetNameTail(sink.name));
    // Tested before the board check, since a fed device that is itself an audio board would
    // otherwise be grouped under its twin's name.
    if (device == processor) {
      feeders[device].insert(sink);
      continue;
    }
    if (vistor.IsZavLineProcessor(device)) {
      feeders[vistor.IsAudioProcessor(device) ? MakeAudioNodeName(device) : device].insert(sink);
      continue;
    }
    const auto audio = FindAudioTypeEntry(ports);
    // Reached only for a sink that is not on a line board, so a missing audio entry does no harm
    // to the others.
    if (audio == ports.end() || audio->second.empty()) return false;
    const auto twin = vistor.FindDevice(MakeAudioNodeName(processor));
    if (!twin) return false;
    SPATH_ROAD_LIST routes;
    if (PassFromPort(vistor, twin, *audio->second.begin(), OneSinkSet(sink), routes).Failed()) return false;
    // The routes begin with the twin's own hop, where the search started: the twin never feeds the sink.
    for (SPATH_ROAD& route : routes) {
      if (!route.routing.empty()) route.routing.erase(route.routing.begin());
    }
    std::string feeder = FeederOnRoutes(vistor, routes);
    if (feeder.empty()) return false;
    feeders[feeder].insert(sink);
  }
  return !feeders.empty();
}

// The route's destination kind when it has no hops, else its first hop's input kind.
void SetEntryKind(SPATH_ROAD& route, std::int32_t kind) {
  if (route.routing.empty()) {
    route.dest.channeloutput = kind;
  } else {
    route.routing.front().inportoutput = kind;
  }
}

}  // namespace

bool GroupSinksByFeeder(CSPathVistor& vistor, const std::string& processor, const SPATH_KIND_PORTS& ports,
                        const SPATH_PORT_KEY_SET& sinks, SPATH_FEEDER_MAP& feeders) {
  return GroupByFeeder(vistor, processor, ports, sinks, feeders);
}

bool GroupInnerSinksByFeeder(CSPathVistor& vistor, const std::string& processor, const SPATH_KIND_PORTS& ports,
                             const SPATH_INNER_SINK_SET& sinks, SPATH_INNER_FEEDER_MAP& feeders) {
  return GroupByFeeder(vistor, processor, ports, sinks, feeders);
}

RESULT_PAIR SearchRoutesFromPort(CSPathVistor& vistor, const std::string& name, std::int32_t port,
                                 const SPATH_PORT_KEY_SET& sinks, SPATH_ROAD_LIST& routes) {
  const SPATH_PORT_KEY key{name, static_cast<std::uint32_t>(port), 1};
  return key.SearchRoutes(vistor, sinks, routes);
}

RESULT_PAIR SearchInnerRoutesFromPort(CSPathVistor& vistor, const std::string& name, std::int32_t port,
                                      const SPATH_INNER_SINK_SET& sinks, SPATH_ROAD_LIST& routes) {
  const SPATH_PORT_KEY key{name, static_cast<std::uint32_t>(port), 1};
  return key.SearchInnerRoutes(vistor, sinks, routes);
}

SPATH_KIND_PORTS::const_iterator FindAudioTypeEntry(const SPATH_KIND_PORTS& ports) {
  return ports.find(sigtype::kAudio);
}

SPATH_KIND_PORTS::const_iterator FindNonAudioTypeEntry(const SPATH_KIND_PORTS& ports) {
  for (auto entry = ports.begin(); entry != ports.end(); ++entry) {
    if (entry->first != sigtype::kAudio) return entry;
  }
  return ports.end();
}

// Hops A, B, C, D become A, C, D, with A left at first and C entered at next. Shorter routes keep
// their ports too.
void BypassSecondHop(SPATH_ROAD_LIST& routes, std::int32_t first, std::int32_t next) {
  for (SPATH_ROAD& route : routes) {
    if (route.routing.size() <= 3) continue;
    route.routing.erase(route.routing.begin() + 1);
    route.routing[0].outport = first;
    route.routing[1].inport = next;
  }
}

void JoinUpstreamRoutes(const SPATH_ROAD_LIST& upstream, SPATH_ROAD_LIST& routes) {
  for (const SPATH_ROAD& route : upstream) JoinRoutes(route, routes);
}

// downstream and routes must be different lists, as routes grows while downstream is being walked.
void AppendJoinedRoutes(SPATH_ROAD_LIST& downstream, const SPATH_ROAD& templ, SPATH_ROAD_LIST& routes, bool keepKinds) {
  for (SPATH_ROAD& route : downstream) {
    SPATH_ROAD joined = templ;
    if (!keepKinds && !route.routing.empty()) {
      // The first hop's output and the second hop's input are two ends of one link, so both take
      // the same kind. The first hop's input kind stays.
      route.routing[0].outportoutput = templ.dest.channeloutput;
      if (route.routing.size() > 1) route.routing[1].inportoutput = templ.dest.channeloutput;
    }
    joined.dest = route.dest;
    joined.routing.insert(joined.routing.end(), route.routing.begin(), route.routing.end());
    routes.push_back(std::move(joined));
  }
}

void PrependDistributorHop(SPATH_ROAD_LIST& routes, const std::string& name, std::int32_t kind) {
  for (SPATH_ROAD& route : routes) {
    // A route without hops goes straight to its destination, whose channel then gives the port.
    // Port 0x10003 is entered at 3 and left at 0x10003.
    const std::int32_t port = route.routing.empty() ? route.dest.channel : route.routing.front().inport;
    SPATH_ROUTING hop;
    hop.oid = name;
    hop.type = restype::kBhProcDistributor;
    hop.inport = port & 0xFFFF;
    hop.inportoutput = kind;
    hop.outport = port;
    hop.outportoutput = kind;
    route.routing.insert(route.routing.begin(), std::move(hop));
  }
}

// Call this after any hop has been put in front: the kind goes to the hop that is first now, and a
// later one would not get it.
void SetRouteListTarget(SPATH_ROAD_LIST& routes, std::int32_t kind, const SPATH_PORT_KEY& source) {
  for (SPATH_ROAD& route : routes) {
    route.src.oid = source.name;
    route.src.type = restype::kSignal;
    route.src.channel = static_cast<std::int32_t>(source.port);
    route.src.channeloutput = kind;
    SetEntryKind(route, kind);
  }
}
