// The main frame's command table: the unit dialogs and the whole-wall power commands on the wall shown,
// the administrator, wall configuration, matrix script and interface dialogs, the about box and exit.
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/main_frame.h"
#include "gui/ui_text.h"
#include "gui/view_ids.h"
#include "gui/wall_view.h"

namespace {

// Shown by WallOrComplain when a command needs a wall and the view has none.
constexpr UI_TEXT_PAIR kConfigureWallFirst{"请先配置拼接系统！", "Please configure video wall!"};
constexpr const char* kPowerKey = "CubePower";

// Commands that only the administrator may use.
constexpr int kAdminCommands[] = {cmd::kParamAdjust,  cmd::kFunctionSettings, cmd::kColorRevise,
                                  cmd::kEdgeBlending, cmd::kRemoteControl,    cmd::kSpecialJoint};

}  // namespace

// Looks up the command's action first, then dispatches to the Run and Send methods below. Commands
// with both a bar and a menu identifier share one case, so the two entries cannot drift apart.
void CMainFrame::OnCommand(int command) {
  QAction* action = CommandAction(command);
  // A disabled action blocks its command here too, whatever route the command came by. A command
  // with no action passes and is handled.
  if (action && !action->isEnabled()) return;
  switch (command) {
    case cmd::kBarWallPowerOn: SendWallPower(true); break;
    case cmd::kBarWallPowerOff: SendWallPower(false); break;
    case cmd::kParamAdjust: RunUnitDialog(dialogs_.paramAdjust, false); break;
    case cmd::kFunctionSettings: RunUnitDialog(dialogs_.functionSettings, false); break;
    case cmd::kColorRevise: RunUnitDialog(dialogs_.colorRevise, false); break;
    case cmd::kEdgeBlending: RunUnitDialog(dialogs_.edgeBlending, false); break;
    case cmd::kRemoteControl: RunUnitDialog(dialogs_.remoteControl, false); break;
    case cmd::kSpecialJoint: RunUnitDialog(dialogs_.specialJoint, false); break;
    case cmd::kAddrSetting: RunUnitDialog(dialogs_.addrSetting, false); break;
    // The subtitle dialog passes true, so no single unit is picked for its target.
    case cmd::kSubtitle: RunUnitDialog(dialogs_.subtitle, true); break;
    case cmd::kAdministrator:
    case cmd::kMenuAdministrator: RunAdministrator(); break;
    case cmd::kWallConfig:
    case cmd::kMenuWallConfig: RunWallConfig(); break;
    case cmd::kMatrixScript:
      if (dialogs_.matrixScript) {
        dialogs_.matrixScript(this);
      } else {
        services_.views.notifier->DebugOutput("No matrix script dialog\n");
      }
      break;
    case cmd::kInterfaceSettings: RunInterfaceSettings(); break;
    case cmd::kAppAbout: RunAbout(); break;
    case cmd::kAppExit:
      // Queued, so the window closes from the event loop after this handler has returned, not in
      // the middle of the command.
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
      break;
    case cmd::kLanguage:
    default: break;
  }
}

// Returns null after telling the operator, so callers only have to test the pointer and leave
// without a message of their own.
std::shared_ptr<const WALL_RESOURCE> CMainFrame::WallOrComplain() {
  std::shared_ptr<const WALL_RESOURCE> wall = wallView_->CurrentWall();
  if (!wall) services_.views.notifier->ShowMessage(this, PickUiText(kConfigureWallFirst, services_.views.language));
  return wall;
}

// The wall is checked before the dialog, so without a wall the operator sees the message even when
// no dialog was supplied. A missing dialog only leaves a debug line.
void CMainFrame::RunUnitDialog(const MAIN_FRAME_DIALOGS::UnitDialog& dialog, bool everyUnit) {
  UNIT_DIALOG_TARGET target;
  target.wall = WallOrComplain();
  if (!target.wall) return;
  if (!everyUnit) {
    const std::vector<std::string> units = wallView_->CollectCellUnits();
    // The first collected unit becomes the target. When none are collected, target.unit keeps its
    // initial value and the dialog still opens.
    if (!units.empty()) target.unit = units.front();
  }
  if (!dialog) {
    services_.views.notifier->DebugOutput("No dialog for this unit command\n");
    return;
  }
  dialog(this, target);
}

// Sends one power parameter for the wall on show, and nothing when there is no wall.
void CMainFrame::SendWallPower(bool on) {
  const std::shared_ptr<const WALL_RESOURCE> wall = WallOrComplain();
  if (!wall) return;
  // Wall and unit are both set before the send, so the parameter does not go out with a target
  // left by an earlier command.
  unitSender_.SetTargetWall(wall->oid);
  unitSender_.SetTargetUnit(std::string());
  unitSender_.SendUnitParam(kPowerKey, on ? "ON" : "OFF");
}

void CMainFrame::UpdateAdminCommands() {
  // Each listed command must already have its action in commands_, because the pointer is used
  // directly.
  for (int command : kAdminCommands) commands_[command]->setEnabled(adminLoggedIn_);
}

void CMainFrame::RunAdministrator() {
  if (dialogs_.administrator) {
    dialogs_.administrator(this, adminLoggedIn_);
  } else {
    services_.views.notifier->DebugOutput("No administrator dialog\n");
  }
  // Runs after the dialog has returned, so the commands follow the login state as it is then.
  UpdateAdminCommands();
}

void CMainFrame::RunWallConfig() {
  if (!dialogs_.wallConfig) {
    services_.views.notifier->DebugOutput("No wall configuration dialog\n");
    return;
  }
  // The current wall may be null here. WallOrComplain is not used, because this dialog is where
  // the operator goes when no wall is configured yet.
  const std::optional<std::string> saved = dialogs_.wallConfig(this, wallView_->CurrentWall());
  // Without a returned identifier the view keeps the wall it has.
  if (saved) wallView_->SetWall(*saved);
}

void CMainFrame::RunInterfaceSettings() {
  if (!dialogs_.interfaceSettings) {
    services_.views.notifier->DebugOutput("No interface dialog\n");
    return;
  }
  // A true result closes the main window, queued so that this call unwinds first.
  if (dialogs_.interfaceSettings(this)) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CMainFrame::RunAbout() {
  // The dialog lives on the stack and owns the labels, layout and buttons made below, so they are
  // destroyed with it on return.
  QDialog about(this);
  about.setObjectName("aboutDialog");
  about.setWindowTitle("关于 ZEMB");
  auto* layout = new QVBoxLayout(&about);
  auto* icon = new QLabel(&about);
  icon->setObjectName("aboutIcon");
  icon->setPixmap(windowIcon().pixmap(32, 32));
  layout->addWidget(icon);
  auto* version = new QLabel(QString::fromStdString("ZEMB " + settings_.version), &about);
  version->setObjectName("aboutVersion");
  layout->addWidget(version);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
  // The button box only emits a signal, so without this connection OK would not close the dialog.
  connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
  layout->addWidget(buttons);
  RunModalDialog(services_.views, about);
}
