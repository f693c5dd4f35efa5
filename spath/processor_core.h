#pragma once
// The processor node and the nodes around it: splitters for inputs that feed several windows, the audio
// twin for its audio channels, virtual inputs for signals without a physical port, and display nodes for
// its output boards.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "core/device_records.h"
#include "spath/display_strategies.h"
#include "spathgraph/descriptions.h"

class CInportRule;

using SPathProcessorDescription = MySPathDevice<SPathProcessor>;

struct ProcessorCoreRequest {
  const PROCESSOR_RESOURCE& record;
  SharedText model;                     // the record's, which the processor's parts share
  const SPATH_INPUT_LIST& inputs;       // the record's inputs, or the family's default input
  std::set<std::int32_t> virtualKinds;  // one virtual input per kind, ascending
  const RPO_DISPLAY_PLAN& plan;
  std::optional<std::uint32_t> maxChannels;  // no value: display nodes are not limited
  std::shared_ptr<CInportRule> rule;         // the device's rule, carried by its IP-video splitters
};

// Appends the splitters, the audio twin and the display nodes, then the processor last, and answers the
// processor's description (owned by the batch).
SPathProcessorDescription& BuildProcessorCore(const ProcessorCoreRequest& request, SPATH_DESCRIPTION_LIST& batch);

// The decollators of boards with many composite-video channels: per slot with at least 16 distinct
// channels, one decollator per group of four channels, each feeding the processor one input.
void BuildProcessorDecollators(const PROCESSOR_RESOURCE& record, SPathProcessorDescription& processor,
                               SPATH_DESCRIPTION_LIST& batch);
