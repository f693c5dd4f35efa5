#pragma once
// The debug log: one interface through which the server and plug-in modules write their reports, and the
// process-wide log that the option "DEBUG" installs. Text is UTF-8.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string_view>

// The base log discards everything. The operations keep their slot order: plug-in modules call them
// through objects handed out by CreateDebugLog.
class CDebugLog {
 public:
  virtual ~CDebugLog() = default;
  virtual bool IsEnabled() { return false; }
  // The log may take the stream over (the pointer is then empty); whatever the caller still holds
  // afterwards it deletes.
  virtual void LogWideStream(std::unique_ptr<std::ostringstream>& stream);
  virtual void LogStream(std::unique_ptr<std::ostringstream>& stream);
  // Two reserved operations that nothing calls; they keep the slots of the interface.
  virtual std::uint32_t Reserved4(std::uint32_t, std::uint32_t) { return 0; }
  virtual std::uint32_t Reserved5(std::uint32_t, std::uint32_t) { return 0; }
  virtual void LogText(const char* text);
  virtual void Reserved7(std::uint32_t) {}
};

// Writes every report to standard error, one report at a time.
class CConsoleDebugLog : public CDebugLog {
 public:
  bool IsEnabled() override { return true; }
  void LogWideStream(std::unique_ptr<std::ostringstream>& stream) override;
  void LogStream(std::unique_ptr<std::ostringstream>& stream) override;
  void LogText(const char* text) override;
};

// Forwards every operation to the process-wide log at the time of the call; without one, the call does
// nothing (IsEnabled answers false, streams stay with the caller).
class CDebugLogAgent : public CDebugLog {
 public:
  bool IsEnabled() override;
  void LogWideStream(std::unique_ptr<std::ostringstream>& stream) override;
  void LogStream(std::unique_ptr<std::ostringstream>& stream) override;
  std::uint32_t Reserved4(std::uint32_t a, std::uint32_t b) override;
  std::uint32_t Reserved5(std::uint32_t a, std::uint32_t b) override;
  void LogText(const char* text) override;
  void Reserved7(std::uint32_t a) override;
};

// The process-wide log: empty until the option "DEBUG" installs one. A copy keeps the log alive while it is
// used, even when a new value replaces it meanwhile.
std::shared_ptr<CDebugLog> GetDebugLog();
// Installs log as the process-wide log and routes the program's debugger output (platform::DebugOutput) to
// it; an empty pointer releases it, and the debugger output is discarded again.
void SetDebugLog(std::shared_ptr<CDebugLog> log);
// The log that a value of the option "DEBUG" selects: "DEBUG_CONSOLE" writes to standard error, every
// other value ("DEBUG_NONE" included) discards.
std::shared_ptr<CDebugLog> MakeDebugLogFor(std::string_view optionValue);

inline constexpr const char* kDebugOptionKey = "DEBUG";
inline constexpr const char* kDebugNone = "DEBUG_NONE";
inline constexpr const char* kDebugConsole = "DEBUG_CONSOLE";
