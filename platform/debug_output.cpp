#include "platform/debug_output.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {
namespace {
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
DebugSink& CurrentSink() {
  static DebugSink sink;
  return sink;
}

void WriteToStderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}

// Set while this thread runs the sink: output the sink itself produces goes to standard error instead of
// locking the mutex a second time.
thread_local bool insideSink = false;
}  // namespace

void DebugOutput(std::string_view text) {
  if (insideSink) {
    WriteToStderr(text);
    return;
  }
  std::lock_guard lock(SinkMutex());
  auto& sink = CurrentSink();
  if (!sink) return;
  insideSink = true;
  struct Reset {
    ~Reset() { insideSink = false; }
  } reset;
  sink(text);
}

DebugSink SetDebugSink(DebugSink sink) {
  std::lock_guard lock(SinkMutex());
  DebugSink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}
}  // namespace platform
