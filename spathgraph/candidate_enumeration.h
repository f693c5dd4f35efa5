#pragma once
// Which upstream sources a route search tries, and in which order: the sources of a node's inputs sorted
// into priority buckets (outputs already carrying routes first, so that routes share them; then the
// sources the request prefers; plain sources; loops, EP and label boxes last), and the smaller node tests
// of the searches.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "spathgraph/links.h"
#include "spathgraph/search_sets.h"

class CSPathDevice;

// One upstream candidate: the input of the current node, that input's kind, and the output (or signal)
// cabled into it.
struct SPATH_CANDIDATE {
  std::int32_t input = 0;
  std::int32_t kind = 0;
  spath_port source;
};
using SPATH_CANDIDATE_LIST = std::vector<SPATH_CANDIDATE>;

// What the caller of an enumeration hands in. Null sets count as empty.
struct SPathEnumeration {
  bool enumFlag = false;            // the enumeration set is in force
  const SPathNodeSet* enumSet = nullptr;  // nodes the request prefers (the candidate walk's result)
  const SPathDeadSet* dead = nullptr;
  const SPathNodeSet* used = nullptr;     // nodes through which a route of the request was completed
  const SPathNodeSet* visited = nullptr;  // nodes on the current path
  bool linkFlag = false;                  // the port flag of the port the caller was entered by
  bool firstTry = true;
  const SPathModelFilter* modelFilter = nullptr;
  // In fan-out searches: the nodes of the primary path. A source on it becomes the only candidate.
  const SPathNodeSet* sharing1 = nullptr;
  const SPathNodeSet* sharing2 = nullptr;
};

// The inputs of port's node that may feed port, with their sources, in trying order. An output that
// carries a route and does not share (no IP video, no per-input counts) is fed only from its owner
// input. fanOut false gives no sharing sets.
void ExpandInputs(const spath_port& port, const SPathEnumeration& context, bool fanOut, SPATH_CANDIDATE_LIST& result);

// The inputs of a search's first node (input, or every input when -1) with their sources, in trying order.
// No source is skipped for being in the enumeration set: it only raises the source's priority.
void ListStartCandidates(CSPathDevice& node, std::int32_t input, bool enumFlag, const SPathNodeSet* enumSet,
                         const SPathDeadSet* dead, const SPathNodeSet* used, SPATH_CANDIDATE_LIST& result);

// The outputs of node that input may feed (their available inputs are empty or hold it), in ascending
// order, without the excluded output.
std::vector<std::pair<std::int32_t, std::shared_ptr<dynamic_outport_link>>> ListSiblingOutputs(
    const CSPathDevice& node, std::int32_t input, std::int32_t excludedOutput);

// Whether one of the node's LOOP inputs (of candidateInputs, every input when empty) is fed from a node
// in a or b. looped: the last input tested carries LOOP; flag: its port flag.
bool LoopTest(CSPathDevice& node, const NumberSet& candidateInputs, const SPathNodeSet* a,
              const SPathNodeSet* b, bool& looped, bool& flag);
// The loop test of a unit interface's output (false for other ports).
bool TestUnitInterface(const spath_port& port, const SPathNodeSet* a, const SPathNodeSet* b, bool& looped, bool& flag);

// Walks upstream from node and collects the nodes a request prefers: display-side nodes (processors and
// unit and processor sub-devices) whose short key is in shortKeys, except unit windows and processor
// displays, and the matrices and decollators with an EP input through which such nodes are reached.
void CollectUpstream(CSPathDevice& node, const std::set<std::string, std::less<>>& shortKeys, SPathNodeSet& walked,
                     SPathNodeSet& collected);

// For a request of count signals: marks a multi-signal node unusable, or its outputs or inputs that cannot
// serve that many signals.
void ClassifyMultiSignalNode(CSPathDevice& node, std::int32_t count, SPathNodeSet& unusable,
                             SPathNodePortSet& excludedOutputs, SPathNodePortSet& excludedInputs);
// The first input of a multi-signal node that takes several signals and is not in usedInputs (inputs
// that take one go into usedInputs). A decollator passes without naming an input.
bool PickMultiSignalInput(CSPathDevice& node, SPathNodePortSet& usedInputs, std::int32_t& input, std::int32_t& kind);

// Whether the option "SP-As-EP" is on: EP inputs are then expanded behind a processor's EP output too.
bool SpAsEpEnabled();
