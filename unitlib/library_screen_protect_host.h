#pragma once
// The library's side of the screen-protection workers and the show mode: options go through the wall
// engine's ApplyUnitOptions, notices to the host's routine, and LCD units are those of the model table.
#include "unitlib/screen_protect_worker.h"

class CCubeLibrary;

class CLibraryScreenProtectHost final : public IScreenProtectHost {
 public:
  explicit CLibraryScreenProtectHost(CCubeLibrary& library) : library_(library) {}
  void ApplyUnitOptions(CUBE_WALL& wall, const std::string& unit, const CUBE_TEXT_PAIR_LIST& options) override;
  void NotifyHost(const std::string& notice) override;
  bool IsLcdModel(std::string_view model) const override;

 private:
  CCubeLibrary& library_;
};
