/*
 * Guards one settings map with one mutex. Readers get copies made under the lock, so none of them
 * holds a reference that a later Replace or Merge could invalidate.
 */
#include "unitlib/library_settings.h"

#include <algorithm>

#include "core/string_utils.h"
#include "platform/device_action.h"

LIBRARY_SETTINGS_MAP DefaultLibrarySettings() {
  return {{setting_key::kDefaultChannel, "DEFAULT_CHANNEL_TESTPATTERN"},
          {setting_key::kSendCmdDelay, "1"},
          {setting_key::kOpenCubeInterval, "0"},
          {setting_key::kJointCompensationEnable, "1"},
          {setting_key::kSysDelayAfterOpenWnd, "10"}};
}

std::optional<std::string> CLibrarySettings::Find(std::string_view key) const {
  std::lock_guard lock(lock_);
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

LIBRARY_SETTINGS_MAP CLibrarySettings::Snapshot() const {
  std::lock_guard lock(lock_);
  return values_;
}

void CLibrarySettings::Replace(LIBRARY_SETTINGS_MAP values) {
  std::lock_guard lock(lock_);
  values_ = std::move(values);
}

void CLibrarySettings::Merge(const LIBRARY_SETTINGS_MAP& values) {
  // One lock spans the loop, so a Snapshot shows a merge whole or not at all.
  std::lock_guard lock(lock_);
  for (const auto& [key, value] : values) values_[key] = value;
}

// Takes no lock itself: Find does, and the mutex is not recursive. The default serves only a
// missing key. A text of "70" is cut to 50 steps and gives 5000 ms.
std::chrono::milliseconds CLibrarySettings::StepPause(std::string_view key, std::int32_t defaultSteps) const {
  const std::optional<std::string> text = Find(key);
  const std::int32_t steps = text ? ParseLeadingInt(*text) : defaultSteps;
  return kSettingPauseStep * std::clamp(steps, 0, kMostSettingPauseSteps);
}

void SleepFor(std::chrono::milliseconds duration) { platform::DevicePause(duration); }
