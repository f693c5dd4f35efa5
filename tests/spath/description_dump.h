#pragma once
// Descriptions and graphs as readable text, for comparison with the expectations in expected/.
#include <string>

#include "spathgraph/descriptions.h"

class CSPathVistor;

// One block per description, in batch order: name, kind, model, class, operations, rule, channels.
std::string DumpDescriptions(const SPATH_DESCRIPTION_LIST& batch);
// One block per node of the graph, by name: kind, model, input ports with their sources, output ports.
std::string DumpGraph(const CSPathVistor& graph);
// Compares text with the file of that name in expected/; with ZEMB_UPDATE_EXPECTED set, writes it instead.
void ExpectMatchesFile(const std::string& text, const std::string& file);
