#pragma once
// The process-wide sink of debugger output: the debug log's reports. Discarded until the debug log installs its
// sink, as the log is off by default; what the user must hear goes through ReportProblem instead.
#include <functional>
#include <string_view>

namespace platform {
using DebugSink = std::function<void(std::string_view)>;
void DebugOutput(std::string_view text);
// Replaces the sink (an empty function discards again); returns the previous one, which is no
// longer running once this returns. Thread-safe; not to be called from inside a sink. Output that a sink
// produces itself goes to standard error.
DebugSink SetDebugSink(DebugSink sink);
}  // namespace platform
