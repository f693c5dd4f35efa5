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
}  // namespace

void DebugOutput(std::string_view text) {
  std::lock_guard lock(SinkMutex());
  if (auto& sink = CurrentSink()) {
    sink(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}

DebugSink SetDebugSink(DebugSink sink) {
  std::lock_guard lock(SinkMutex());
  DebugSink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}
}  // namespace platform
