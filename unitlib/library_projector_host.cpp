#include "unitlib/library_projector_host.h"

#include <algorithm>

void CLibraryProjectorHost::Pause(std::chrono::milliseconds duration) const {
  const auto cut = std::clamp(duration, std::chrono::milliseconds::zero(), kLongestSettingPause);
  (pause_ ? pause_->load() : SleepFor)(cut);
}

std::optional<std::string> CLibraryProjectorHost::FindLcdModelByCode(std::int32_t code) const {
  // The table is ordered by model name, so the first match is the one of the smallest name.
  for (const auto& [name, info] : models_) {
    if (info.type == "LCD" && info.protocolValue == code) return name;
  }
  return std::nullopt;
}

std::optional<std::int32_t> CLibraryProjectorHost::FindModelProtocolValue(std::string_view model) const {
  const auto found = models_.find(std::string(model));
  if (found == models_.end()) return std::nullopt;
  return found->second.protocolValue;
}
