#pragma once
// Putting a stored scene on its wall, for the plan runner and the scene tree alike.
#include "gui/dialogs/dialog_services.h"

// Applies the scene to its wall. A wall that is not loaded goes to the debug output, and nothing is shown.
// A scene not applied in full goes to the debug output and, as a device fault is told, to the main
// window's status bar and standard error, once until it is applied in full again (from any thread).
void ApplySceneAndReport(ISceneService& scenes, INotifier& notifier, const MODE_RESOURCE& scene);
