// The interface settings of the built zemb, worked with the real pointer (the X server's XTEST extension) as the
// operator works them: 默认LOGO and then 取消 leave Config.INI, which every installation of the user shares, as it
// was to the byte; the dialog says that OK ends the program, and OK then ends it. A plug-in preloaded into zemb
// only tells where things are on the screen and saves the pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display_pointer.h"
#include "resdb/schema.h"
#include "road_probe_link.h"
#include "server/startup_config.h"
#include "test_support.h"
#include "virtual_display.h"
#include "x_pointer.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// As an operator's file may be: a byte-order mark, CR LF line ends, a comment, keys of other sections.
constexpr const char* kStoredSettings =
    "\xEF\xBB\xBF; the wall of hall B\r\n[APPTITLE]\r\nTitle=调度大厅 B\r\n\r\n[LOGOIMG]\r\nImgFile=wall-b.png\r\n"
    "[UILAYOUT]\r\nLayout=UI1\r\n[SerialPorts]\r\nCOM1=/dev/ttyUSB0\r\n";

class InterfaceSettingsPointer : public testing::Test {
 protected:
  void SetUp() override {
    work = zemb_process::MakeRunFolders(temp.Path());
    ASSERT_EQ(resdb::CreateResourceDatabase(work / "Resource.db", kDefaultAdminPassword).outcome,
              resdb::SchemaCreation::kCreated);
    // Nothing reaches a device.
    test_support::WriteBytes(work / "SERVERCONFIG.xml",
                             "<?xml version=\"1.0\"?>\n<serverconfig><config><item oid=\"@Develop-Offline-Debug\" "
                             "value=\"true\"/></config></serverconfig>\n");
    QImage logo(40, 30, QImage::Format_RGB32);
    logo.fill(QColor(20, 120, 220));
    ASSERT_TRUE(logo.save(QString::fromStdString((work / "wall-b.png").string()), "PNG"));
    fs::create_directories(configIni.parent_path());
    test_support::WriteBytes(configIni, kStoredSettings);
  }
  void TearDown() override {
    pointer.reset();  // before its display goes
    if (pid_ > 0) zemb_process::StopProcess(pid_, 60s);
  }

  // Starts zemb on the display with the probe; true once its main window is up.
  bool Start() {
    std::vector<std::string> settings = display.ProgramSettings();
    const std::vector<std::string> probeSettings = road_probe::ProbeSettings(temp.Path() / "probe");
    settings.insert(settings.end(), probeSettings.begin(), probeSettings.end());
    settings.insert(settings.end(), {"XDG_RUNTIME_DIR=" + (temp.Path() / "runtime").string(),
                                     "ZEMB_WORK_DIR=" + work.string(),
                                     "ZEMB_DATA_DIR=" + (temp.Path() / "data").string()});
    pid_ = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(settings), temp.Path() / "stderr.txt");
    if (pid_ <= 0 || !probe.Accept(120s)) return false;
    return zemb_process::WaitUntil([&] { return probe.Ask("ready") == "yes"; });
  }
  std::string Errors() const { return test_support::ReadBytes(temp.Path() / "stderr.txt"); }

  // Clicks on what the probe names, once it names it.
  void ClickOn(const std::string& request) {
    std::string at;
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return road_probe::Numbers(at = probe.Ask(request)).size() == 2; }))
        << "nothing on the screen for \"" << request << "\": " << at << "\n"
        << Errors();
    const std::vector<int> point = road_probe::Numbers(at);
    pointer->Click(point[0], point[1], 1);
  }
  // Clicks on the dialog's button of that object name and waits until the press has reached it.
  void PressButton(const std::string& object) {
    const int before = std::stoi(probe.Ask("pressed"));
    ASSERT_NO_FATAL_FAILURE(ClickOn("widget " + object));
    std::string pressed;
    EXPECT_TRUE(zemb_process::WaitUntil([&] {
      pressed = probe.Ask("pressed");
      return std::stoi(pressed) > before;
    }));
    EXPECT_EQ(pressed.substr(pressed.find(' ') + 1), object);
  }
  // Opens 系统 > 界面设置 with the pointer.
  void OpenInterfaceSettings() {
    ASSERT_NO_FATAL_FAILURE(ClickOn("menubar 系统"));
    ASSERT_NO_FATAL_FAILURE(ClickOn("menu 33006"));
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("dialog") == "界面设置"; })) << probe.Ask("dialog");
  }
  ino_t Inode() const {
    struct stat info {};
    return stat(configIni.c_str(), &info) == 0 ? info.st_ino : 0;
  }

  test_support::TempFolder temp;
  fs::path work;
  const fs::path configIni = temp.Path() / "data" / "ZEMB" / "Config.INI";
  zemb_process::VirtualDisplay display{temp.Path()};
  road_probe::ProbeLink probe{temp.Path() / "probe"};
  std::unique_ptr<XTestPointer> pointer;
  pid_t pid_ = -1;
};

TEST_F(InterfaceSettingsPointer, DefaultLogoThenCancelLeavesConfigIniAsItWasAndOkSaysThatItEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(zemb_process::ConnectPointer(display, pointer));
  ASSERT_TRUE(Start()) << Errors();
  const ino_t inode = Inode();
  ASSERT_EQ(test_support::ReadBytes(configIni), kStoredSettings) << "the start left the file as it was";

  ASSERT_NO_FATAL_FAILURE(OpenInterfaceSettings());
  EXPECT_EQ(probe.Ask("text okEndsProgram"), "按“确定”后程序将关闭，设置在下次启动时生效。");
  ASSERT_NO_FATAL_FAILURE(PressButton("idc34012"));  // 默认LOGO
  EXPECT_EQ(probe.Ask("dialogpicture interface_dialog_default_logo"), "saved");
  ASSERT_NO_FATAL_FAILURE(PressButton("idc2"));  // 取 消
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("dialog") == "-"; })) << "the dialog stays";
  EXPECT_EQ(test_support::ReadBytes(configIni), kStoredSettings);
  EXPECT_EQ(Inode(), inode) << "Config.INI was written anew";
  EXPECT_EQ(probe.Ask("ready"), "yes") << "a cancel does not end the program";

  // OK, with nothing changed, writes nothing and ends the program as the dialog said.
  ASSERT_NO_FATAL_FAILURE(OpenInterfaceSettings());
  ASSERT_NO_FATAL_FAILURE(ClickOn("widget idc1"));  // 确 定
  // One box, whose button the pointer presses; the program ends then, and no box is asked for after it.
  std::string boxes;
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return (boxes = probe.Ask("boxes")).rfind("1; ", 0) == 0; }))
      << boxes << "\n" << Errors();
  const std::size_t bar = boxes.rfind('|');
  EXPECT_EQ(boxes.substr(3, bar - 3), "为了使设置有效，请重启该软件!");
  const std::vector<int> button = road_probe::Numbers(boxes.substr(bar + 1));
  ASSERT_EQ(button.size(), 2u) << boxes;
  pointer->Click(button[0], button[1], 1);
  int status = 0;
  ASSERT_TRUE(zemb_process::AwaitEnd(std::exchange(pid_, -1), status)) << "zemb did not end after OK\n" << Errors();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Errors();
  EXPECT_EQ(test_support::ReadBytes(configIni), kStoredSettings);
  EXPECT_EQ(Inode(), inode);
}

}  // namespace
