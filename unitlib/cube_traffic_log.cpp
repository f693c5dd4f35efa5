/*
 * Turns a run of bytes into one hexadecimal line and appends it to a file named after the local
 * date. Init sets the switch and folder, and until it finds recording on, Log writes nothing.
 * Public calls read the clock before they take the lock, then leave the choice of file to
 * RotateLocked. One mutex guards the switch, the folder, the current path and the stream.
 */
#include "unitlib/cube_traffic_log.h"

#include <ctime>

#include "platform/ini_file.h"

namespace {

void AppendTwoDigits(int value, std::string& text) {
  // The second remainder keeps the tens to one digit: 7 gives "07", 59 gives "59".
  text += static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
}

}  // namespace

CUBE_LOG_TIME LocalLogTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own struct, so threads logging at once do not share a buffer.
  // tm_year counts from 1900 and tm_mon from 0, so 127 and 0 become 2027 and 1.
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string TrafficLogFileName(const CUBE_LOG_TIME& time) {
  return std::string(kTrafficLogBaseName) + std::to_string(time.year) + "-" + std::to_string(time.month) + "-" +
         std::to_string(time.day) + ".log";
}

std::string TrafficLogLine(const CUBE_LOG_TIME& time, std::span<const std::uint8_t> bytes, std::string_view prefix) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string line(prefix);
  // Each byte takes three characters; the fixed text takes 26, which leaves 14 digits for the byte
  // count.
  line.reserve(line.size() + 40 + bytes.size() * 3);
  AppendTwoDigits(time.hour, line);
  line += ':';
  AppendTwoDigits(time.minute, line);
  line += ':';
  AppendTwoDigits(time.second, line);
  line += " datasize=" + std::to_string(bytes.size()) + " data  ";
  for (std::uint8_t byte : bytes) {
    line += kHex[byte >> 4];
    line += kHex[byte & 0xF];
    line += ',';
  }
  line += '\n';
  return line;
}

CCubeTrafficLog::CCubeTrafficLog(CubeLogClock clock) : clock_(std::move(clock)) {}

bool CCubeTrafficLog::Init(const std::filesystem::path& folder) {
  Close();
  const bool recording = platform::IniGetInt("cfg", "bRecord", 0, folder / kTrafficSwitchFile) != 0;
  {
    std::lock_guard lock(lock_);
    recording_ = recording;
    folder_ = folder;
  }
  // Rotate locks the mutex itself and the mutex is not recursive, so the block above must have
  // released it.
  return Rotate();
}

void CCubeTrafficLog::Close() {
  std::lock_guard lock(lock_);
  if (stream_.is_open()) stream_.close();
  recording_ = false;
  folder_.clear();
  current_.clear();
}

bool CCubeTrafficLog::Rotate() {
  const CUBE_LOG_TIME now = clock_();
  std::lock_guard lock(lock_);
  return RotateLocked(now);
}

// The caller must hold lock_.
bool CCubeTrafficLog::RotateLocked(const CUBE_LOG_TIME& now) {
  if (!recording_) return false;
  const std::filesystem::path today = folder_ / TrafficLogFileName(now);
  // The file name changes only with the date, so a differing path means a new day or a new folder.
  if (today != current_) {
    if (stream_.is_open()) stream_.close();
    current_ = today;
  }
  if (!stream_.is_open()) {
    stream_.clear();
    // Append mode keeps the lines already in the day's file when recording starts again.
    stream_.open(current_, std::ios::out | std::ios::app);
  }
  return stream_.is_open();
}

void CCubeTrafficLog::Log(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  // One reading of the clock serves the day's file and the line, so a line never lands in the other day's file.
  const CUBE_LOG_TIME now = clock_();
  {
    std::lock_guard lock(lock_);
    // Skips the formatting while recording is off. The line is built without the lock, so
    // RotateLocked tests the switch again in case Close ran meanwhile.
    if (!recording_) return;
  }
  const std::string line = TrafficLogLine(now, bytes, prefix);
  std::lock_guard lock(lock_);
  if (!RotateLocked(now)) return;
  stream_ << line;
  stream_.flush();
}

bool CCubeTrafficLog::IsRecording() const {
  std::lock_guard lock(lock_);
  return recording_;
}

std::filesystem::path CCubeTrafficLog::CurrentFile() const {
  std::lock_guard lock(lock_);
  return current_;
}
