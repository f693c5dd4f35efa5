// Every unit and settings dialog, run modally as the main frame runs it, opens and closes again without a
// warning from Qt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <unistd.h>

#include "dialog_fixtures.h"
#include "gui/dialogs/dialog_launchers.h"
#include "gui/dialogs/interface_dialog.h"
#include "server/startup_config.h"

namespace {

std::vector<std::string>* walkWarnings = nullptr;

void RecordWalkWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  // What the offscreen platform and a test machine without a session say of themselves.
  if (text.contains("propagateSizeHints") || text.contains("XDG_RUNTIME_DIR")) return;
  walkWarnings->push_back(text.toStdString());
}

// Closes the modal dialog as soon as it shows, as the operator would with the title bar's close button.
void CloseWhenShown(std::string& title) {
  QTimer::singleShot(0, [&title] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      CloseWhenShown(title);
      return;
    }
    title = modal->windowTitle().toStdString();
    modal->close();
  });
}

class NoLogoChooser : public ILogoFileChooser {
 public:
  std::optional<std::filesystem::path> ChooseLogoFile(QWidget*) override { return std::nullopt; }
};

TEST(DialogWalk, EveryDialogOpensAndClosesWithoutAWarning) {
  dialog_test::UnitDialogBench bench;
  std::vector<std::string> warnings;
  walkWarnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(RecordWalkWarning);

  QWidget frame;
  frame.resize(800, 600);
  frame.show();
  std::vector<std::string> titles;
  for (UnitDialogKind kind : kEveryUnitDialogKind) {
    std::string title;
    CloseWhenShown(title);
    RunUnitDialog(kind, bench.services, bench.wall, "ZEMB_UNIT.u0-1", &frame);
    titles.push_back(title);
    // The captions go to every unit whatever cell is selected; the remote control too.
    const bool everyUnit = kind == UnitDialogKind::kSubtitle || kind == UnitDialogKind::kRemoteControl;
    EXPECT_EQ(bench.sender.TargetUnit(), everyUnit ? "" : "ZEMB_UNIT.u0-1") << title;
  }

  const auto root = std::filesystem::temp_directory_path() / ("zemb-walk-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "data");
  std::filesystem::create_directories(root / "work");
  StartupConfig config = LoadStartupConfig(root / "data", root / "work");
  NoLogoChooser chooser;
  SETTINGS_DIALOG_SERVICES settings;
  settings.prompts = &bench.prompts;
  settings.logoChooser = &chooser;
  settings.config = &config;
  settings.exeFolder = root / "work";
  bool loggedIn = false;
  std::string title;
  CloseWhenShown(title);
  RunAdminDialog(settings, loggedIn, &frame);
  titles.push_back(title);
  CloseWhenShown(title);
  EXPECT_FALSE(RunInterfaceDialog(settings, &frame));
  titles.push_back(title);

  qInstallMessageHandler(previous);
  walkWarnings = nullptr;
  std::filesystem::remove_all(root);
  EXPECT_EQ(titles, (std::vector<std::string>{"参数调整", "系统功能设置", "色彩修正", "边缘融合", "遥控器", "异型拼接",
                                              "地址设置", "飞行字幕", "管理员", "界面设置"}));
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_TRUE(bench.log.empty()) << "opening and closing sends nothing";
  EXPECT_FALSE(loggedIn);
}

}  // namespace
