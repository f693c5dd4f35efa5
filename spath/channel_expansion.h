#pragma once
// Channels that stand for a group of channels: an input or output carrying EP (kind 21) on a device whose
// model has a channel multiplier m (8 for the multi-channel models) is m channels on the graph, numbered
// from base + m x (number - 1) + 1. The indexed models ("ZAV-QTX5000", "ZAV-ZOJ517x") number their
// channels through and keep only those that their settings select.
#include <cstdint>
#include <set>

#include "core/channel_records.h"
#include "core/device_records.h"

// The processor base of expanded channel numbers.
inline constexpr std::int32_t kProcessorEpBase = 0xFF00;

// Outputs: each EP output becomes m outputs; the others are kept as they are.
SPATH_OUTPUT_LIST ExpandOutputs(const SPATH_OUTPUT_LIST& records, std::int32_t base, std::int32_t m);
// Appends one input: an EP input becomes m inputs whose last cable, when they have one, is moved onto the
// matching channel of the group upstream; any other input, or any input when m is 0, is appended as it is.
void AppendExpandedInput(const SPATH_INPUT_DYNAMIC& record, std::int32_t base, std::int32_t m, SPATH_INPUT_LIST& out);
SPATH_INPUT_LIST ExpandInputs(const SPATH_INPUT_LIST& records, std::int32_t m);

// The channel numbers an indexed model's settings select: "N-Screen" (how many) and "list-inport" (which).
// Empty for every other model. The count is capped at the number of channels the device's inputs stand
// for, so that no setting makes the selection loop or grow without bound.
std::set<std::uint32_t> SelectListedInputs(const MDEVICE_RESOURCE& record);
// For the indexed models: fills out with the selected channels, numbered through from 1, and answers true;
// false (out untouched) for every other model.
bool BuildIndexedInputs(SPATH_INPUT_LIST& out, const MDEVICE_RESOURCE& record);
