#pragma once
// The library's side of its units' protocol objects: the settings are the library settings.
#include "unitlib/library_settings.h"
#include "unitproto/projector_host.h"

class CLibraryProjectorHost final : public IProjectorHost {
 public:
  explicit CLibraryProjectorHost(const CLibrarySettings& settings) : settings_(settings) {}
  std::optional<std::string> FindSetting(std::string_view key) const override { return settings_.Find(key); }

 private:
  const CLibrarySettings& settings_;
};
