#pragma once
// Questions about the routes in place: which route feeds an input now, which signal reaches it, whether a
// signal travels through an output. They follow the occupancy state (an output in use is fed by its owner
// input; an input by its sources) and change nothing. Every walk remembers where it has been, so a cabling
// loop (a unit's loop input fed from its own loop output) ends it.
#include <cstdint>
#include <string>

#include "core/window_records.h"

class CSPathDevice;

// The route feeding input port of node, as one road in routes (cut to that road): traced upstream through
// the outputs in use to a signal, or to the first output that is free; a road ending at the port when
// nothing feeds it.
void TracePort(CSPathDevice& node, std::int32_t port, SPATH_ROAD_LIST& routes);
// The same from output port of node: the road up to it, with node's hop appended.
void TraceOutput(SPATH_ROAD_LIST& routes, CSPathDevice& node, std::int32_t port);
// Every road of [first, last) ends at input port of node (named name); its kind there is its last kind
// unless that is 0.
void StampRouteTarget(SPATH_ROAD_LIST::iterator first, SPATH_ROAD_LIST::iterator last, const std::string& name,
                      std::int32_t port, const CSPathDevice& node);

// The name of a signal upstream of input port of node: first through the port's own sources, then through
// any input of the node.
bool GetPortSignal(CSPathDevice& node, std::int32_t port, std::string& signal);
// Whether signal travels through output port of node (-1: any output; out receives the output tried).
// Unless the signal's name tail names node, only AUDIO outputs count.
bool IsSignalOnOutput(CSPathDevice& node, const std::string& signal, std::int32_t port, std::int32_t& out);
// The road from the first source named source (at port lowestPort or above) up to output port of node,
// through the outputs in use; routes is left alone when the output is free.
void TraceOutputToNamedSource(SPATH_ROAD_LIST& routes, CSPathDevice& node, std::int32_t port, const std::string& source,
                              std::int32_t lowestPort);
// The first input numbered 0xFF09 or above with a source whose output is free.
bool FindFreeHighInput(CSPathDevice& node, std::int32_t& input, std::int32_t& sourcePort);
