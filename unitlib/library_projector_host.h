#pragma once
// The library's side of its units' protocol objects: the settings are the library settings, the model
// look-ups read the library's model table, pauses go to the library's pause routine, cut to the longest
// pause a setting may ask for, and the channel-property templates come from the library's configuration
// folder.
#include <atomic>
#include <filesystem>
#include <functional>

#include "unitlib/library_settings.h"
#include "unitlib/name_tables.h"
#include "unitproto/projector_host.h"
#include "unitproto/qeb_channel_writers.h"

class CLibraryProjectorHost final : public IProjectorHost {
 public:
  // Without a pause routine, pauses sleep. folder: the configuration folder as it stands at each call (none:
  // template file names alone).
  CLibraryProjectorHost(const CLibrarySettings& settings, const CUBE_MODEL_TABLE& models,
                        const std::atomic<PauseRoutine>* pause = nullptr,
                        std::function<std::filesystem::path()> folder = {})
      : settings_(settings), models_(models), pause_(pause), folder_(std::move(folder)),
        qebWriters_([this] { return ChannelTemplateFolder(); }) {}
  std::optional<std::string> FindSetting(std::string_view key) const override { return settings_.Find(key); }
  void Pause(std::chrono::milliseconds duration) const override;
  std::optional<std::string> FindLcdModelByCode(std::int32_t code) const override;
  std::optional<std::int32_t> FindModelProtocolValue(std::string_view model) const override;
  const IQebChannelWriters* QebChannelWriters() const override { return &qebWriters_; }
  std::filesystem::path ChannelTemplateFolder() const override { return folder_ ? folder_() : std::filesystem::path(); }

 private:
  const CLibrarySettings& settings_;
  const CUBE_MODEL_TABLE& models_;
  const std::atomic<PauseRoutine>* pause_;
  std::function<std::filesystem::path()> folder_;
  CQebChannelWriters qebWriters_;
};
