#pragma once
// The cube traffic log: for field diagnosis, every command written to a serial display unit as one line
// with the local time and the bytes in hexadecimal, in one file per day in the work folder. Recording is
// switched on by key "bRecord" of section "cfg" in the work folder's "Config.ini", read at each library
// start. Lines from several threads never interleave.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

// A local date and time of day, as the log prints it.
struct CUBE_LOG_TIME {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};
using CubeLogClock = std::function<CUBE_LOG_TIME()>;
CUBE_LOG_TIME LocalLogTime();

inline constexpr const char* kTrafficSwitchFile = "Config.ini";
inline constexpr const char* kTrafficLogBaseName = "cubecode";
inline constexpr const char* kTrafficSendPrefix = "send time ";  // the serial transport's prefix

// "cubecode2027-1-5.log" for the 5th of January 2027: numbers without leading zeros.
std::string TrafficLogFileName(const CUBE_LOG_TIME& time);
// prefix, "hh:mm:ss", " datasize=<n> data  ", then "xx," per byte, then a line end.
std::string TrafficLogLine(const CUBE_LOG_TIME& time, std::span<const std::uint8_t> bytes, std::string_view prefix);

class CCubeTrafficLog {
 public:
  explicit CCubeTrafficLog(CubeLogClock clock = LocalLogTime);
  CCubeTrafficLog(const CCubeTrafficLog&) = delete;
  CCubeTrafficLog& operator=(const CCubeTrafficLog&) = delete;

  // Closes the log, reads the recording switch in folder, then opens today's file when recording is on;
  // whether a file is open.
  bool Init(const std::filesystem::path& folder);
  // Closes the file and forgets the folder; recording stays off until the next Init.
  void Close();
  // Opens today's file, or the next day's after midnight; false while recording is off or the file cannot
  // be opened (each later call tries again).
  bool Rotate();
  // Appends one line (and flushes it) when recording is on; nothing otherwise.
  void Log(std::span<const std::uint8_t> bytes, std::string_view prefix);

  bool IsRecording() const;
  std::filesystem::path CurrentFile() const;  // empty when none

 private:
  bool RotateLocked(const CUBE_LOG_TIME& now);

  CubeLogClock clock_;
  mutable std::mutex lock_;
  bool recording_ = false;
  std::filesystem::path folder_;
  std::filesystem::path current_;
  std::ofstream stream_;
};
