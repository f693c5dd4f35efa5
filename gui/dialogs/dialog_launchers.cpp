/*
 * Builds a dialog for a single run, hands it to a replaceable runner and destroys it when the run
 * ends. A unit dialog goes from its kind through MakeUnitDialog into RunUnitDialog, which ignores
 * the end code; the administrator and interface dialogs are built on the stack from the settings
 * services. What the operator did comes back through the adminLoggedIn reference or the returned
 * bool.
 */
#include "gui/dialogs/dialog_launchers.h"

#include "gui/dialogs/addr_setting_dialog.h"
#include "gui/dialogs/admin_login_dialog.h"
#include "gui/dialogs/color_revise_dialog.h"
#include "gui/dialogs/edge_blending_dialog.h"
#include "gui/dialogs/function_ctrl_dialog.h"
#include "gui/dialogs/interface_dialog.h"
#include "gui/dialogs/param_adjust_dialog.h"
#include "gui/dialogs/special_joint_dialog.h"
#include "gui/dialogs/subtitle_dialog.h"
#include "gui/dialogs/virtual_key_dialog.h"
#include "server/startup_config.h"

namespace {

// Calling an empty std::function throws, so the runner is tested before use.
int RunLaunchedDialog(const DIALOG_RUNNER& run, QDialog& dialog) { return run ? run(dialog) : dialog.exec(); }

}  // namespace

std::unique_ptr<CUnitDialog> MakeUnitDialog(UnitDialogKind kind, const UNIT_DIALOG_SERVICES& services,
                                            std::shared_ptr<const WALL_RESOURCE> wall, const std::string& unit,
                                            QWidget* parent) {
  switch (kind) {
    case UnitDialogKind::kParamAdjust:
      return std::make_unique<CZEMBParamAdjustDlg>(services, std::move(wall), unit, parent);
    case UnitDialogKind::kFunction:
      return std::make_unique<CZEMBFunctionCtrlDlg>(services, std::move(wall), unit, parent);
    case UnitDialogKind::kColourRevise:
      return std::make_unique<CZEMBColorReviseDlg>(services, std::move(wall), unit, parent);
    case UnitDialogKind::kEdgeBlending:
      return std::make_unique<CZEMBEdgeBlendingDlg>(services, std::move(wall), unit, parent);
    case UnitDialogKind::kRemoteControl:
      return std::make_unique<CZEMBVirtualKeyDlg>(services, std::move(wall), unit, parent);
    case UnitDialogKind::kSpecialJoint:
      return std::make_unique<CZEMBSpecialJointDlg>(services, std::move(wall), unit, parent);
    case UnitDialogKind::kAddress:
      return std::make_unique<CZEMBAddrSettingDlg>(services, std::move(wall), unit, parent);
    case UnitDialogKind::kSubtitle:
      return std::make_unique<CZEMBSubtitleDlg>(services, std::move(wall), std::string(), parent);
  }
  // Reached only by a value outside the enumerators, as every case returns. RunUnitDialog
  // dereferences the result unchecked, so a new kind needs its case above before it is launched.
  return nullptr;
}

void RunUnitDialog(UnitDialogKind kind, const UNIT_DIALOG_SERVICES& services,
                   std::shared_ptr<const WALL_RESOURCE> wall, const std::string& unit, QWidget* parent,
                   const DIALOG_RUNNER& run) {
  // The temporary unique_ptr lives until the end of this statement: the dialog exists for the
  // whole run and is deleted straight after it instead of waiting for the parent's destruction.
  RunLaunchedDialog(run, *MakeUnitDialog(kind, services, std::move(wall), unit, parent));
}

void RunAdminDialog(const SETTINGS_DIALOG_SERVICES& services, bool& adminLoggedIn, QWidget* parent) {
  CZEMBAdminLoginDlg dialog(*services.prompts, *services.config, adminLoggedIn, services.language, parent);
  RunLaunchedDialog(services.runDialog, dialog);
}

bool RunInterfaceDialog(const SETTINGS_DIALOG_SERVICES& services, QWidget* parent) {
  INTERFACE_SETTINGS settings;
  settings.configIni = services.config->configIniPath;
  settings.exeFolder = services.exeFolder;
  settings.language = services.language;
  CZEMBInterfaceDlg dialog(*services.prompts, *services.logoChooser, std::move(settings), parent);
  // 1 is the end code of OK; Cancel or closing the window gives another value and so false.
  return RunLaunchedDialog(services.runDialog, dialog) == 1;
}
