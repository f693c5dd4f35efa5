#pragma once
// The entry points of the signal-path module. Every entry point makes sure the graph exists first; none
// takes a lock: the finder holds its lock around description updates, and the window engine around
// searches and occupancy.
#include <string>
#include <string_view>

#include "core/result_pair.h"
#include "spathgraph/descriptions.h"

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
CSPathVistor& SPathGetVistor();
void SPathMakeAudioName(std::string& name, std::string_view device);
