/*
 * Fills the main frame's set of dialog handlers with closures that launch the dialogs. The unit
 * handlers share one set of services, made from the settings services and the frame's sender, and
 * differ only in their kind. Wall and unit are not fixed here: they arrive as the target with each
 * call.
 */
#include "gui/dialogs/frame_dialogs.h"

#include "gui/main_frame.h"

namespace {

MAIN_FRAME_DIALOGS::UnitDialog UnitDialogOf(UnitDialogKind kind, const UNIT_DIALOG_SERVICES& services,
                                            const DIALOG_RUNNER& run) {
  // Captured by value, since the handler is called after these parameters are gone. The copied
  // services still hold plain pointers, whose objects must live as long as the handler.
  return [kind, services, run](QWidget* parent, const UNIT_DIALOG_TARGET& target) {
    RunUnitDialog(kind, services, target.wall, target.unit, parent, run);
  };
}

}  // namespace

void PlugUnitAndSettingsDialogs(CMainFrame& frame, const SETTINGS_DIALOG_SERVICES& services) {
  UNIT_DIALOG_SERVICES unitServices;
  unitServices.sender = &frame.UnitSender();
  unitServices.prompts = services.prompts;
  // The language is copied when the dialogs are plugged in, so a later change in the caller's
  // services does not reach these handlers.
  unitServices.language = services.language;
  MAIN_FRAME_DIALOGS& dialogs = frame.Dialogs();
  dialogs.paramAdjust = UnitDialogOf(UnitDialogKind::kParamAdjust, unitServices, services.runDialog);
  dialogs.functionSettings = UnitDialogOf(UnitDialogKind::kFunction, unitServices, services.runDialog);
  dialogs.colorRevise = UnitDialogOf(UnitDialogKind::kColourRevise, unitServices, services.runDialog);
  dialogs.edgeBlending = UnitDialogOf(UnitDialogKind::kEdgeBlending, unitServices, services.runDialog);
  dialogs.remoteControl = UnitDialogOf(UnitDialogKind::kRemoteControl, unitServices, services.runDialog);
  dialogs.specialJoint = UnitDialogOf(UnitDialogKind::kSpecialJoint, unitServices, services.runDialog);
  dialogs.addrSetting = UnitDialogOf(UnitDialogKind::kAddress, unitServices, services.runDialog);
  dialogs.subtitle = UnitDialogOf(UnitDialogKind::kSubtitle, unitServices, services.runDialog);
  dialogs.administrator = [services](QWidget* parent, bool& adminLoggedIn) {
    RunAdminDialog(services, adminLoggedIn, parent);
  };
  dialogs.interfaceSettings = [services](QWidget* parent) { return RunInterfaceDialog(services, parent); };
}
