#pragma once
// The answers of the device rules and the input-port rules.
#include "core/result_pair.h"

namespace spath_rule {
inline constexpr RESULT_PAIR kAllowed{0, result_module::kServer};
// A limit of the box, the device or the port is reached, or the box's host cannot be found.
inline constexpr RESULT_PAIR kLimitReached{0x3007, result_module::kServer};
// The box's host (or an AP box's ports) is at its limit: the search excludes the box.
inline constexpr RESULT_PAIR kHostBusy{0x1007, result_module::kSignalPath};
// The device takes no IP video from the source's model.
inline constexpr RESULT_PAIR kModelRefused{0x1005, result_module::kSignalPath};
// The input port already carries another source.
inline constexpr RESULT_PAIR kPortBusy{0x1006, result_module::kSignalPath};
// Occupy and release: nothing to report.
inline constexpr int kNothingToReport = -1;
}  // namespace spath_rule
