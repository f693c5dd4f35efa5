#pragma once
// What the single-source search needs when its signal carries audio and enters one board of the audio
// processor line (or one processor distributor) directly: the sinks grouped by the device that feeds
// them, the searches from a named device output, and the operations that put its route lists together.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/result_pair.h"
#include "core/window_records.h"
#include "spathgraph/port_key.h"
#include "spathgraph/spath_vistor.h"

// Feeding device name -> the sinks it feeds.
using SPATH_FEEDER_MAP = std::map<std::string, SPATH_PORT_KEY_SET>;
using SPATH_INNER_FEEDER_MAP = std::map<std::string, SPATH_INNER_SINK_SET>;

// For each sink, the device that feeds it: the directly fed device itself, another board of the line (its
// audio twin when it takes audio), or the board or device found on a route from the fed device's audio
// twin. processor is the fed device's short name, ports its kind -> ports map. False when a sink's feeder
// cannot be told, or there are no sinks.
bool GroupSinksByFeeder(CSPathVistor& vistor, const std::string& processor, const SPATH_KIND_PORTS& ports,
                        const SPATH_PORT_KEY_SET& sinks, SPATH_FEEDER_MAP& feeders);
bool GroupInnerSinksByFeeder(CSPathVistor& vistor, const std::string& processor, const SPATH_KIND_PORTS& ports,
                             const SPATH_INNER_SINK_SET& sinks, SPATH_INNER_FEEDER_MAP& feeders);

// One pass from output port of the named device.
RESULT_PAIR SearchRoutesFromPort(CSPathVistor& vistor, const std::string& name, std::int32_t port,
                                 const SPATH_PORT_KEY_SET& sinks, SPATH_ROAD_LIST& routes);
RESULT_PAIR SearchInnerRoutesFromPort(CSPathVistor& vistor, const std::string& name, std::int32_t port,
                                      const SPATH_INNER_SINK_SET& sinks, SPATH_ROAD_LIST& routes);

// The AUDIO entry of a kind -> ports map, or the first other one; end() when there is none.
SPATH_KIND_PORTS::const_iterator FindAudioTypeEntry(const SPATH_KIND_PORTS& ports);
SPATH_KIND_PORTS::const_iterator FindNonAudioTypeEntry(const SPATH_KIND_PORTS& ports);

// Routes of more than three hops lose their second hop; the first hop then leaves at first and the next
// one is entered at next.
void BypassSecondHop(SPATH_ROAD_LIST& routes, std::int32_t first, std::int32_t next);
// Every upstream route, in order, in front of every route of routes (the last one ends up first).
void JoinUpstreamRoutes(const SPATH_ROAD_LIST& upstream, SPATH_ROAD_LIST& routes);
// For each downstream route: a copy of the template with the downstream route's destination and hops
// after its own. Unless keepKinds, the downstream route's first two hops first take the template's
// destination kind (the downstream routes are changed).
void AppendJoinedRoutes(SPATH_ROAD_LIST& downstream, const SPATH_ROAD& templ, SPATH_ROAD_LIST& routes, bool keepKinds);
// A hop of the named processor distributor in front of every route, entered and left at the port the
// route's first hop is entered at (the input at its low 16 bits).
void PrependDistributorHop(SPATH_ROAD_LIST& routes, const std::string& name, std::int32_t kind);
// Every route's source end becomes the request's signal; the kind enters its first hop (or destination).
void SetRouteListTarget(SPATH_ROAD_LIST& routes, std::int32_t kind, const SPATH_PORT_KEY& source);
