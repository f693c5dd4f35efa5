#pragma once
// The library settings: setting name to text, filled from the library configuration file at each library
// start (or with the built-in defaults when the file cannot be read) and changed only through the "misc"
// plug-in data. Readers look a key up and handle a missing key themselves. Any thread.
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

 private:
  mutable std::mutex lock_;
  LIBRARY_SETTINGS_MAP values_;
};
