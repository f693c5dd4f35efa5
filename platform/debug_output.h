#pragma once
// The process-wide sink of debugger output. Standard error until the debug log installs its own sink.
#include <functional>
#include <string_view>

namespace platform {
using DebugSink = std::function<void(std::string_view)>;
void DebugOutput(std::string_view text);
// Replaces the sink (an empty function restores standard error); returns the previous one, which is no
// longer running once this returns. Thread-safe; not to be called from inside a sink. Output that a sink
// produces itself goes to standard error.
DebugSink SetDebugSink(DebugSink sink);
}  // namespace platform
