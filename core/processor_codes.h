#pragma once
// The answer of the processor manager for a processor that no loaded plug-in serves; the window engine
// reads it too.
#include "core/result_pair.h"

inline constexpr RESULT_PAIR kNoProcessorPlugin{0x1001, result_module::kServer};
