#pragma once
// Processor models whose input ports carry several channels.
#include <string_view>

// 8 (channels per input port) for the multi-channel processor models, 0 for every other model.
int GetProcModelFlag(std::string_view model);
