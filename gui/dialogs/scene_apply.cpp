#include "gui/dialogs/scene_apply.h"

#include "core/scene_records.h"

void ApplySceneAndLog(ISceneService& scenes, INotifier& notifier, const MODE_RESOURCE& scene) {
  const std::optional<RESULT_PAIR> result = scenes.ApplyScene(scene);
  if (!result) {
    notifier.DebugOutput("\nScene \"" + scene.name + "\": its wall " + scene.wallid + " is not loaded.\n");
  } else if (result->Failed()) {
    notifier.DebugOutput("\nApplying scene \"" + scene.name + "\" failed with {" + std::to_string(result->code) + ", " +
                         std::to_string(result->module) + "}.\n");
  }
}
