#pragma once
// The library's side of its units' protocol objects: the settings are the library settings, the model
// look-ups read the library's model table, and the channel-property templates come from the library's
// configuration folder.
#include <filesystem>
#include <functional>

#include "unitlib/library_settings.h"
#include "unitlib/name_tables.h"
#include "unitproto/projector_host.h"
#include "unitproto/qeb_channel_writers.h"

class CLibraryProjectorHost final : public IProjectorHost {
 public:
  // folder: the configuration folder as it stands at each call.
  CLibraryProjectorHost(const CLibrarySettings& settings, const CUBE_MODEL_TABLE& models,
                        std::function<std::filesystem::path()> folder)
      : settings_(settings), models_(models), folder_(std::move(folder)), qebWriters_(folder_) {}
  std::optional<std::string> FindSetting(std::string_view key) const override { return settings_.Find(key); }
  std::optional<std::string> FindLcdModelByCode(std::int32_t code) const override;
  std::optional<std::int32_t> FindModelProtocolValue(std::string_view model) const override;
  const IQebChannelWriters* QebChannelWriters() const override { return &qebWriters_; }
  std::filesystem::path ChannelTemplateFolder() const override { return folder_(); }

 private:
  const CLibrarySettings& settings_;
  const CUBE_MODEL_TABLE& models_;
  std::function<std::filesystem::path()> folder_;
  CQebChannelWriters qebWriters_;
};
