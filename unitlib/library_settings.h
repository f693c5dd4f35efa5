#pragma once
// The library settings: setting name to text, filled from the library configuration file at each library
// start (or with the built-in defaults when the file cannot be read) and changed only through the "misc"
// plug-in data. Readers look a key up and handle a missing key themselves. Any thread.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace setting_key {
inline constexpr const char* kDefaultChannel = "DEFAULT_CHANNEL";      // channel an LCD unit shows after a close
inline constexpr const char* kSendCmdDelay = "SendCmdDelay";           // x 100 ms pacing of unit queries
inline constexpr const char* kOpenCubeInterval = "OpenCube_Interval";  // read by nothing
inline constexpr const char* kJointCompensationEnable = "JointCompensation_Enable";  // read by nothing
inline constexpr const char* kSysDelayAfterOpenWnd = "SysDelayAfterOpenWnd";  // x 100 ms after opening windows
}  // namespace setting_key

// Blocks the calling thread: a unit's pacing, kept in full whatever the operator action's time, but ended by
// the stop (unless a test put a recorder in its place).
using PauseRoutine = void (*)(std::chrono::milliseconds);
void SleepFor(std::chrono::milliseconds duration);

// Pauses that settings give in steps of 100 ms: the configuration file is the host's to edit, so a step count
// outside 0..50 is cut to that range and no setting can block the caller for longer than 5 s.
inline constexpr std::chrono::milliseconds kSettingPauseStep{100};
inline constexpr std::int32_t kMostSettingPauseSteps = 50;
inline constexpr std::chrono::milliseconds kLongestSettingPause = kSettingPauseStep * kMostSettingPauseSteps;

using LIBRARY_SETTINGS_MAP = std::map<std::string, std::string, std::less<>>;

// The five defaults used when the configuration cannot be read.
LIBRARY_SETTINGS_MAP DefaultLibrarySettings();

class CLibrarySettings {
 public:
  std::optional<std::string> Find(std::string_view key) const;
  LIBRARY_SETTINGS_MAP Snapshot() const;
  void Replace(LIBRARY_SETTINGS_MAP values);
  // Sets every entry of values, keeping the others.
  void Merge(const LIBRARY_SETTINGS_MAP& values);
  // The setting's text read as a decimal step count (defaultSteps when absent), times 100 ms, cut to 0..5 s.
  std::chrono::milliseconds StepPause(std::string_view key, std::int32_t defaultSteps) const;

 private:
  mutable std::mutex lock_;
  LIBRARY_SETTINGS_MAP values_;
};
