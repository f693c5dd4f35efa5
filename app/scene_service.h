#pragma once
// Scenes on the wall engines of the wall manager, on behalf of the local administrator.
#include "gui/dialogs/dialog_services.h"

class CMultiWall;

class CWallSceneService : public ISceneService {
 public:
  explicit CWallSceneService(CMultiWall& walls) : walls_(walls) {}
  // The engine does not apply scenes yet: a scene whose wall is loaded is reported refused.
  std::optional<RESULT_PAIR> ApplyScene(const MODE_RESOURCE& scene) override;
  std::optional<std::vector<LORQ_WINDOW>> CaptureWindows(const std::string& wallOid) override;

 private:
  CMultiWall& walls_;
};
