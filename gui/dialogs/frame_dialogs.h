#pragma once
// Plugs the unit adjustment, administrator and interface dialogs into the main frame's commands.
#include "gui/dialogs/dialog_launchers.h"

class CMainFrame;

// The unit dialogs send through the frame's unit sender; services must outlive the frame.
void PlugUnitAndSettingsDialogs(CMainFrame& frame, const SETTINGS_DIALOG_SERVICES& services);
