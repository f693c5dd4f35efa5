#include "gui/dialogs/scene_apply.h"

#include <cstdio>

#include "core/scene_records.h"
#include "core/shown_name.h"
#include "platform/device_notice.h"
#include "wall/wall_codes.h"

void ApplySceneAndReport(ISceneService& scenes, INotifier& notifier, const MODE_RESOURCE& scene) {
  const std::optional<RESULT_PAIR> result = scenes.ApplyScene(scene);
  if (!result) {
    notifier.DebugOutput("\nScene \"" + ShownName(scene.name) + "\": its wall " + ShownName(scene.wallid) + " is not loaded.\n");
    return;
  }
  platform::DEVICE_NOTICE notice{platform::DeviceKind::kScene, scene.oid, "", platform::DeviceFault::kNone, ""};
  if (result->Failed()) {
    notifier.DebugOutput("\nApplying scene \"" + ShownName(scene.name) + "\" failed with {" + std::to_string(result->code) + ", " +
                         std::to_string(result->module) + "}.\n");
    notice.fault = platform::DeviceFault::kNotApplied;
    // The engine's answer that some windows did not open is what the line says in words; only another
    // answer, which has no words of its own, is added as its code.
    if (*result != wallcode::kPartly) {
      char code[32];
      std::snprintf(code, sizeof code, "0x%X:0x%X", static_cast<unsigned>(result->module),
                    static_cast<unsigned>(result->code));
      notice.detail = code;
    }
  }
  platform::ReportDeviceNotice(notice);
}
