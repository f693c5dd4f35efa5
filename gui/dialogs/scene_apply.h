#pragma once
// Putting a stored scene on its wall, for the plan runner and the scene tree alike.
#include "gui/dialogs/dialog_services.h"

// Applies the scene to its wall; a wall that is not loaded or a failed application goes to the debug
// output, and nothing is shown.
void ApplySceneAndLog(ISceneService& scenes, INotifier& notifier, const MODE_RESOURCE& scene);
