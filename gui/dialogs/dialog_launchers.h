#pragma once
// How the main frame runs the unit and settings dialogs: each modally over the frame, with the services
// the application gives them.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "gui/dialogs/unit_dialog.h"

class ILogoFileChooser;
struct StartupConfig;

enum class UnitDialogKind {
  kParamAdjust,    // 32981 "参数调整"
  kFunction,       // 32982 "功能设置"
  kColourRevise,   // 32983 "色温修正"
  kEdgeBlending,   // 32984 "边缘融合"
  kRemoteControl,  // 32985 "遥控器"
  kSpecialJoint,   // 32986 "异型拼接"
  kAddress,        // 32990 "地址设置"
  kSubtitle,       // 32994 "飞行字幕"
};
inline constexpr UnitDialogKind kEveryUnitDialogKind[] = {
    UnitDialogKind::kParamAdjust,   UnitDialogKind::kFunction,     UnitDialogKind::kColourRevise,
    UnitDialogKind::kEdgeBlending,  UnitDialogKind::kRemoteControl, UnitDialogKind::kSpecialJoint,
    UnitDialogKind::kAddress,       UnitDialogKind::kSubtitle};

// The dialog of that kind on the wall, for the unit under the wall view's selected cell (empty when none is
// selected). The captions dialog is always given no unit, so that it addresses every unit of the wall.
std::unique_ptr<CUnitDialog> MakeUnitDialog(UnitDialogKind kind, const UNIT_DIALOG_SERVICES& services,
                                            std::shared_ptr<const WALL_RESOURCE> wall, const std::string& unit,
                                            QWidget* parent);
// Runs a dialog modally and returns its end code: exec() when empty; tests drive the dialog instead.
using DIALOG_RUNNER = std::function<int(QDialog&)>;
void RunUnitDialog(UnitDialogKind kind, const UNIT_DIALOG_SERVICES& services,
                   std::shared_ptr<const WALL_RESOURCE> wall, const std::string& unit, QWidget* parent,
                   const DIALOG_RUNNER& run = {});

// What the administrator and interface dialogs read and write; every pointer is set and outlives the runs.
struct SETTINGS_DIALOG_SERVICES {
  IDialogPrompts* prompts = nullptr;
  ILogoFileChooser* logoChooser = nullptr;
  StartupConfig* config = nullptr;   // the administrator password and Config.INI
  std::filesystem::path exeFolder;   // the program's folder, where the logo files are
  std::string language = "chs";
  DIALOG_RUNNER runDialog;           // how every dialog of these runs
};

// Logs the administrator in or out through adminLoggedIn; the caller enables its commands by it afterwards.
void RunAdminDialog(const SETTINGS_DIALOG_SERVICES& services, bool& adminLoggedIn, QWidget* parent);
// True when the operator saved the settings: they hold from the next start, so the frame closes.
bool RunInterfaceDialog(const SETTINGS_DIALOG_SERVICES& services, QWidget* parent);
