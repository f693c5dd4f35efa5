/*
 * Passes scenes to the wall engine their record names and copies an engine's open windows out for
 * a caller to keep. Both calls look the wall up first, and an empty optional means that no engine
 * has that OID.
 */
#include "app/scene_service.h"

#include <mutex>
#include <shared_mutex>

#include "core/scene_records.h"
#include "platform/device_action.h"
#include "wall/multi_wall.h"
#include "wall/wall.h"

std::optional<RESULT_PAIR> CWallSceneService::ApplyScene(const MODE_RESOURCE& scene) {
  if (!walls_.GetWall(scene.wallid)) return std::nullopt;
  // A scene (or a plan's step) is one operator action: its devices share one bounded time.
  platform::DeviceAction action;
  return walls_.ApplySceneToWall(scene);
}

std::optional<std::vector<LORQ_WINDOW>> CWallSceneService::CaptureWindows(const std::string& wallOid) {
  const std::shared_ptr<CWall> wall = walls_.GetWall(wallOid);
  if (!wall) return std::nullopt;
  std::vector<LORQ_WINDOW> windows;
  const std::shared_lock engine(wall->Lock());
  const std::shared_lock list(wall->WndMgr());
  // Each window is copied by value as a plain LORQ_WINDOW, so the result stays valid once both
  // locks are released.
  for (const auto& window : wall->WndMgr().Windows()) windows.push_back(static_cast<const LORQ_WINDOW&>(*window));
  return windows;
}
