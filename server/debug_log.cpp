/*
 * Keeps one process-wide log behind a mutex and hands out copies of its shared pointer, so that a
 * log call runs without holding that mutex. The forwarding agent fetches the pointer anew on each
 * call, so an agent created earlier follows a later SetDebugLog. The console log serialises its
 * output with a separate mutex. Installing a log also points the platform's debug sink at it.
 */
#include "server/debug_log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "platform/debug_output.h"

void CDebugLog::LogWideStream(std::unique_ptr<std::ostringstream>&) {}
void CDebugLog::LogStream(std::unique_ptr<std::ostringstream>&) {}
void CDebugLog::LogText(const char*) {}

namespace {

// Built on first use, so a log call made while other globals are still being constructed finds a
// ready mutex.
std::mutex& ConsoleMutex() {
  static std::mutex m;
  return m;
}

void WriteToConsole(std::string_view text) {
  // Held over text, newline and flush, so that reports from two threads do not mix.
  std::lock_guard lock(ConsoleMutex());
  std::fwrite(text.data(), 1, text.size(), stderr);
  // "abc" gets a newline, "abc\n" gets no second one, and empty text gives a blank line. The empty
  // test comes first because back() on an empty view is undefined.
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

struct ProcessLog {
  std::mutex mutex;
  std::shared_ptr<CDebugLog> log;
};

ProcessLog& TheProcessLog() {
  static ProcessLog holder;
  return holder;
}

}  // namespace

void CConsoleDebugLog::LogWideStream(std::unique_ptr<std::ostringstream>& stream) { LogStream(stream); }

void CConsoleDebugLog::LogStream(std::unique_ptr<std::ostringstream>& stream) {
  if (!stream) return;
  WriteToConsole(stream->str());
  // Leaves the caller's pointer empty, which marks the stream as taken over.
  stream.reset();
}

void CConsoleDebugLog::LogText(const char* text) {
  if (text) WriteToConsole(text);
}

bool CDebugLogAgent::IsEnabled() {
  auto log = GetDebugLog();
  return log && log->IsEnabled();
}

void CDebugLogAgent::LogWideStream(std::unique_ptr<std::ostringstream>& stream) {
  if (auto log = GetDebugLog()) log->LogWideStream(stream);
}

void CDebugLogAgent::LogStream(std::unique_ptr<std::ostringstream>& stream) {
  if (auto log = GetDebugLog()) log->LogStream(stream);
}

std::uint32_t CDebugLogAgent::Reserved4(std::uint32_t a, std::uint32_t b) {
  auto log = GetDebugLog();
  return log ? log->Reserved4(a, b) : 0;
}

std::uint32_t CDebugLogAgent::Reserved5(std::uint32_t a, std::uint32_t b) {
  auto log = GetDebugLog();
  return log ? log->Reserved5(a, b) : 0;
}

void CDebugLogAgent::LogText(const char* text) {
  if (auto log = GetDebugLog()) log->LogText(text);
}

void CDebugLogAgent::Reserved7(std::uint32_t a) {
  if (auto log = GetDebugLog()) log->Reserved7(a);
}

std::shared_ptr<CDebugLog> GetDebugLog() {
  auto& holder = TheProcessLog();
  std::lock_guard lock(holder.mutex);
  return holder.log;
}

void SetDebugLog(std::shared_ptr<CDebugLog> log) {
  // Read before the exchange below moves log away and leaves it null.
  const bool installed = log != nullptr;
  std::shared_ptr<CDebugLog> previous;
  {
    auto& holder = TheProcessLog();
    std::lock_guard lock(holder.mutex);
    previous = std::exchange(holder.log, std::move(log));
  }
  if (installed) {
    // The sink captures no log but looks up the current one on each call, so it never keeps a
    // replaced log alive. The view is copied into a string because LogText needs a terminating
    // null.
    platform::SetDebugSink([](std::string_view text) {
      if (auto current = GetDebugLog()) current->LogText(std::string(text).c_str());
    });
  } else {
    platform::SetDebugSink({});
  }
  // previous is released here, outside the lock: a log's destructor may be slow.
}

std::shared_ptr<CDebugLog> MakeDebugLogFor(std::string_view optionValue) {
  if (optionValue == kDebugConsole) return std::make_shared<CConsoleDebugLog>();
  return std::make_shared<CDebugLog>();
}
