#pragma once
// The entry points of the signal-path module. Every entry point makes sure the graph exists first; none
// takes a lock: the finder holds its lock around description updates, and the window engine around
// searches and occupancy.
#include <string>
#include <string_view>

#include "core/result_pair.h"
#include "core/window_records.h"
#include "spathgraph/descriptions.h"
#include "spathgraph/port_key.h"

class CSPathVistor;

// Keeps the host's debug log and resource lookup, found by name among the program's exported
// functions (a missing one leaves a log that writes nothing, or no lookup), and creates the built-in
// nodes. Always {0, 0x80001}.
RESULT_PAIR SPathInit();
// Deletes the module's debug log and empties the graph.
void SPathUninit();
RESULT_PAIR SPathRemoveDevice(const std::string& name);
// Resources added: creates every missing node of the batch first, then configures them all, so that the
// descriptions of one batch may name each other in any order.
RESULT_PAIR SPathUpdateDevices(const SPATH_DESCRIPTION_LIST& descriptions);
// Resources changed: finds or creates and configures the nodes one description at a time.
RESULT_PAIR SPathAddDevices(const SPATH_DESCRIPTION_LIST& descriptions);
// The same for a batch the caller drops afterwards: the graph moves the channel sets it keeps out of it.
RESULT_PAIR SPathUpdateDevices(SPATH_DESCRIPTION_LIST&& descriptions);
RESULT_PAIR SPathAddDevices(SPATH_DESCRIPTION_LIST&& descriptions);
// Routes for a window request, by the number of its sources: none, {0x1004, 0x80001} with routes as they
// were; one, the label-box search when fixed, else the single-source search (audio: the audio-only
// search of the multi-device wall); several, the multi-source search (the flags do not count).
RESULT_PAIR SPathFindRoutes(const SPATH_SOURCE_KEY_LIST& requests, SPATH_ROAD_LIST& routes,
                            const SPATH_PORT_KEY_SET& sinks, bool fixed, bool audio);
RESULT_PAIR SPathFindInnerRoutes(const SPATH_SOURCE_KEY_LIST& requests, SPATH_ROAD_LIST& routes,
                                 const SPATH_INNER_SINK_SET& sinks, bool fixed, bool audio);
CSPathVistor& SPathGetVistor();
void SPathMakeAudioName(std::string& name, std::string_view device);
