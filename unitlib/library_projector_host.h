#pragma once
// The library's side of its units' protocol objects: the settings are the library settings, the model
// look-ups read the library's model table.
#include "unitlib/library_settings.h"
#include "unitlib/name_tables.h"
#include "unitproto/projector_host.h"

class CLibraryProjectorHost final : public IProjectorHost {
 public:
  CLibraryProjectorHost(const CLibrarySettings& settings, const CUBE_MODEL_TABLE& models)
      : settings_(settings), models_(models) {}
  std::optional<std::string> FindSetting(std::string_view key) const override { return settings_.Find(key); }
  std::optional<std::string> FindLcdModelByCode(std::int32_t code) const override;
  std::optional<std::int32_t> FindModelProtocolValue(std::string_view model) const override;

 private:
  const CLibrarySettings& settings_;
  const CUBE_MODEL_TABLE& models_;
};
