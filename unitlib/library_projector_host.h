#pragma once
// The library's side of its units' protocol objects: the settings are the library settings, the model
// look-ups read the library's model table, and pauses go to the library's pause routine, cut to the longest
// pause a setting may ask for.
#include <atomic>

#include "unitlib/library_settings.h"
#include "unitlib/name_tables.h"
#include "unitproto/projector_host.h"

class CLibraryProjectorHost final : public IProjectorHost {
 public:
  // Without a pause routine, pauses sleep.
  CLibraryProjectorHost(const CLibrarySettings& settings, const CUBE_MODEL_TABLE& models,
                        const std::atomic<PauseRoutine>* pause = nullptr)
      : settings_(settings), models_(models), pause_(pause) {}
  std::optional<std::string> FindSetting(std::string_view key) const override { return settings_.Find(key); }
  void Pause(std::chrono::milliseconds duration) const override;
  std::optional<std::string> FindLcdModelByCode(std::int32_t code) const override;
  std::optional<std::int32_t> FindModelProtocolValue(std::string_view model) const override;

 private:
  const CLibrarySettings& settings_;
  const CUBE_MODEL_TABLE& models_;
  const std::atomic<PauseRoutine>* pause_;
};
