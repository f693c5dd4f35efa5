// Device faults reach the main window's status bar through its own thread, one line per device in the
// interface language, and go to standard error once per change; a line goes when its device works again.
#include <QLabel>
#include <QStatusBar>

#include <optional>
#include <sstream>
#include <thread>

#include "core/device_records.h"
#include "core/shown_name.h"
#include "core/type_codes.h"
#include "dialog_fixtures.h"
#include "gui/device_notice_board.h"
#include "gui/dialogs/plan_scene_handlers.h"
#include "main_frame_fixture.h"
#include "test_support.h"

namespace {

using namespace gui_test;
using platform::DEVICE_NOTICE;
using platform::DeviceFault;
using platform::DeviceKind;

class DeviceNoticeBoardTest : public MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    // Whatever an earlier test left on the board would show beside this test's lines.
    test_support::ClearDeviceNotices();
    auto matrix = std::make_shared<MATRIX_RESOURCE>();
    matrix->oid = "ZEMB_MATRIX.main";
    matrix->type = restype::kMatrix;
    matrix->name = "主矩阵";
    resources.records[matrix->oid] = matrix;
    auto wall = std::make_shared<WALL_RESOURCE>();
    wall->oid = "ZEMB_VWALL.hall";
    wall->type = restype::kWall;
    wall->name = "大厅";
    resources.records[wall->oid] = wall;
  }
  void TearDown() override {
    for (const DEVICE_NOTICE& notice : {refused, missing}) {
      platform::ReportDeviceNotice({notice.kind, notice.oid, notice.port, DeviceFault::kNone, ""});
    }
    MainFrameTest::TearDown();
  }
  static std::vector<std::string> Shown(const CMainFrame& f) {
    const QString text = f.findChild<QLabel*>("deviceNotice")->text();
    std::vector<std::string> lines;
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    return lines;
  }
  // The lines told on standard error since it was captured, without their "zemb: "; the capture ends.
  static std::vector<std::string> ToldOnStandardError() {
    std::istringstream err(testing::internal::GetCapturedStderr());
    std::vector<std::string> told;
    for (std::string line; std::getline(err, line);) {
      if (line.rfind("zemb: ", 0) == 0) told.push_back(line.substr(6));
    }
    return told;
  }

  const DEVICE_NOTICE refused{DeviceKind::kMatrix, "ZEMB_MATRIX.main", "TCP://127.0.0.1:4001",
                              DeviceFault::kCannotConnect, "Connection refused", false, "连接被拒绝"};
  const DEVICE_NOTICE missing{DeviceKind::kWall, "ZEMB_VWALL.hall", "COM3", DeviceFault::kPortMissing, "/dev/ttyS2"};
};

TEST_F(DeviceNoticeBoardTest, FaultsShowOneLinePerDeviceAndGoWhenTheDeviceWorksAgain) {
  testing::internal::CaptureStderr();
  platform::ReportDeviceNotice(refused);  // at start, before the window
  CMainFrame& f = MakeFrame();
  auto* board = f.findChild<QLabel*>("deviceNotice");
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(f.statusBar()->isAncestorOf(board)) << "in the status bar";
  const std::string refusedLine = "矩阵 主矩阵 (TCP://127.0.0.1:4001): 无法连接 (连接被拒绝)";
  const std::string missingLine = "拼接墙 大厅 (COM3): 串口不存在 (/dev/ttyS2)";
  ASSERT_TRUE(ProcessEventsUntil([&] { return !Shown(f).empty(); }));
  EXPECT_EQ(Shown(f), std::vector<std::string>{refusedLine});
  EXPECT_TRUE(board->isVisible() || !f.isVisible());

  // From the device layers' threads, as often as each send tries again.
  std::thread device([&] {
    for (int i = 0; i < 3; ++i) {
      platform::ReportDeviceNotice(missing);
      platform::ReportDeviceNotice(refused);
    }
  });
  device.join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return Shown(f).size() == 2; }));
  EXPECT_EQ(Shown(f), (std::vector<std::string>{missingLine, refusedLine}));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing blocks the operator";

  platform::ReportDeviceNotice({DeviceKind::kMatrix, "ZEMB_MATRIX.main", "TCP://127.0.0.1:4001", DeviceFault::kNone, ""});
  ASSERT_TRUE(ProcessEventsUntil([&] { return Shown(f).size() == 1; }));
  EXPECT_EQ(Shown(f), std::vector<std::string>{missingLine});
  platform::ReportDeviceNotice({DeviceKind::kWall, "ZEMB_VWALL.hall", "COM3", DeviceFault::kNone, ""});
  ASSERT_TRUE(ProcessEventsUntil([&] { return Shown(f).empty(); }));
  EXPECT_TRUE(board->isHidden());

  // Standard error has each change once, in order.
  EXPECT_EQ(ToldOnStandardError(),
            (std::vector<std::string>{refusedLine, missingLine, "矩阵 主矩阵 (TCP://127.0.0.1:4001): 已恢复正常",
                                      "拼接墙 大厅 (COM3): 已恢复正常"}));
}

// A scene recalled while its devices fail (some of its windows do not open) is told in the status bar and
// on standard error as a device fault is, in words, beside the debug log that has the engine's code; once,
// however often it is recalled so, and the line goes when the scene is applied in full.
TEST_F(DeviceNoticeBoardTest, ASceneNotAppliedInFullIsToldUntilItIsApplied) {
  DialogServicesFixture dialogs;
  auto scene = MakeScene("ZEMB_SCENE.day", "日常值班", "ZEMB_VWALL.hall");
  dialogs.store.Put(scene);
  dialogs.scenes.walls["ZEMB_VWALL.hall"] = {};
  resources.records[scene->oid] = scene;
  CZEMBEditMode scenes(dialogs.services, [] { return std::string("ZEMB_VWALL.hall"); });
  CMainFrame& f = MakeFrame();
  testing::internal::CaptureStderr();

  dialogs.scenes.applyResult = {1, result_module::kServer};  // some windows did not open
  for (int recall = 0; recall < 3; ++recall) scenes.OnItemActivated(scene);
  const std::string failed = "场景 日常值班: 未能全部应用，有窗口未打开";
  ASSERT_TRUE(ProcessEventsUntil([&] { return !Shown(f).empty(); }));
  EXPECT_EQ(Shown(f), std::vector<std::string>{failed});
  f.resize(1280, 800);
  SavePicture(f.grab().toImage(), "main_frame_scene_not_applied.png");
  ASSERT_EQ(dialogs.notifier.debug.size(), 3u);
  EXPECT_EQ(dialogs.notifier.debug[0], "\nApplying scene \"日常值班\" failed with {1, 65537}.\n");

  dialogs.scenes.applyResult = {};
  scenes.OnItemActivated(scene);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Shown(f).empty(); }));
  EXPECT_EQ(dialogs.scenes.Applied().size(), 4u);

  // An answer without words of its own is told by its code, for whoever looks it up.
  dialogs.scenes.applyResult = {0x2011, result_module::kServer};
  scenes.OnItemActivated(scene);
  const std::string unknown = "场景 日常值班: 未能全部应用，有窗口未打开 (0x10001:0x2011)";
  ASSERT_TRUE(ProcessEventsUntil([&] { return !Shown(f).empty(); }));
  EXPECT_EQ(Shown(f), std::vector<std::string>{unknown});
  dialogs.scenes.applyResult = {};
  scenes.OnItemActivated(scene);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Shown(f).empty(); }));
  EXPECT_EQ(ToldOnStandardError(), (std::vector<std::string>{failed, "场景 日常值班: 已全部应用", unknown,
                                                             "场景 日常值班: 已全部应用"}));
}

// At shut-down the store closes and the devices are let go: a device no longer driven leaves without a word
// of its working, and one that really works again after its record went is named as its fault was.
TEST_F(DeviceNoticeBoardTest, ADeviceLetGoLeavesSilentlyAndOneThatWorksAgainIsAlwaysNamedByItsName) {
  testing::internal::CaptureStderr();
  CMainFrame& f = MakeFrame();
  platform::ReportDeviceNotice(refused);
  platform::ReportDeviceNotice(missing);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Shown(f).size() == 2; }));

  resources.records.clear();  // the store is closed
  platform::ReportDeviceNotice({DeviceKind::kWall, "ZEMB_VWALL.hall", "COM3", DeviceFault::kNoLongerDriven, ""});
  platform::ReportDeviceNotice({DeviceKind::kMatrix, "ZEMB_MATRIX.main", "TCP://127.0.0.1:4001", DeviceFault::kNone, ""});
  ASSERT_TRUE(ProcessEventsUntil([&] { return Shown(f).empty(); }));

  EXPECT_EQ(ToldOnStandardError(),
            (std::vector<std::string>{"矩阵 主矩阵 (TCP://127.0.0.1:4001): 无法连接 (连接被拒绝)",
                                      "拼接墙 大厅 (COM3): 串口不存在 (/dev/ttyS2)",
                                      "矩阵 主矩阵 (TCP://127.0.0.1:4001): 已恢复正常"}));
}

TEST_F(DeviceNoticeBoardTest, LinesAreInTheInterfaceLanguageAndADeviceWithoutARecordIsNamedByItsOid) {
  const struct {
    DEVICE_NOTICE notice;
    const char* chinese;
    const char* english;
  } cases[] = {
      {refused, "矩阵 主矩阵 (TCP://127.0.0.1:4001): 无法连接 (连接被拒绝)",
       "Matrix 主矩阵 (TCP://127.0.0.1:4001): no connection (Connection refused)"},
      {missing, "拼接墙 大厅 (COM3): 串口不存在 (/dev/ttyS2)", "Wall 大厅 (COM3): the serial port does not exist (/dev/ttyS2)"},
      {{DeviceKind::kWall, "ZEMB_VWALL.gone", "COM4", DeviceFault::kHungUp, ""}, "拼接墙 ZEMB_VWALL.gone (COM4): 串口线路已断开",
       "Wall ZEMB_VWALL.gone (COM4): the serial line hung up"},
      {{DeviceKind::kWall, "ZEMB_VWALL.hall", "COM4", DeviceFault::kCannotOpen, "/dev/ttyS3: Permission denied", false,
        "/dev/ttyS3：权限不足"},
       "拼接墙 大厅 (COM4): 串口无法打开 (/dev/ttyS3：权限不足)",
       "Wall 大厅 (COM4): the serial port cannot be opened (/dev/ttyS3: Permission denied)"},
      // A detail with no words of another language (a script's message) reads alike in both.
      {{DeviceKind::kMatrix, "ZEMB_MATRIX.main", "UDP://127.0.0.1:9", DeviceFault::kWriteFailed, "Message too long"},
       "矩阵 主矩阵 (UDP://127.0.0.1:9): 发送失败 (Message too long)",
       "Matrix 主矩阵 (UDP://127.0.0.1:9): sending failed (Message too long)"},
  };
  for (const auto& c : cases) {
    for (const char* language : {"chs", "en"}) {
      CDeviceNoticeBoard board(language, [&](DeviceKind kind, const std::string& oid) {
        const LORQ_RESOURCE_PTR record = resources.GetResource(kind == DeviceKind::kWall ? restype::kWall : restype::kMatrix, oid);
        return record ? record->name : oid;
      });
      const std::string line = board.Apply(c.notice);
      EXPECT_EQ(line, std::string(language == std::string("chs") ? c.chinese : c.english));
      EXPECT_EQ(board.Lines(), std::vector<std::string>{line});
      board.Apply({c.notice.kind, c.notice.oid, c.notice.port, DeviceFault::kNone, ""});
      EXPECT_TRUE(board.Lines().empty());
    }
  }
}

// A matrix that works again after commands meant for it were not sent says what the windows opened meanwhile
// may show and what to do, and keeps that line; one whose commands all went says only that it works.
TEST_F(DeviceNoticeBoardTest, AMatrixThatWorksAgainAfterCommandsWereNotSentSaysWhatToDo) {
  const DEVICE_NOTICE lost{DeviceKind::kMatrix, "ZEMB_MATRIX.main", "TCP://127.0.0.1:4001", DeviceFault::kWriteFailed,
                           "6 of 16 commands not sent: the matrix closes new connections at once"};
  const struct {
    bool missed;
    const char* chinese;
    const char* english;
  } cases[] = {
      {true,
       "矩阵 主矩阵 (TCP://127.0.0.1:4001): 已恢复正常；故障期间打开的窗口可能仍显示原输入，请重新执行场景或重新拖放信号",
       "Matrix 主矩阵 (TCP://127.0.0.1:4001): works again; windows opened while it failed may still show the old "
       "input: recall the scene or drop again"},
      {false, "矩阵 主矩阵 (TCP://127.0.0.1:4001): 已恢复正常", "Matrix 主矩阵 (TCP://127.0.0.1:4001): works again"},
  };
  for (const auto& c : cases) {
    for (const char* language : {"chs", "en"}) {
      CDeviceNoticeBoard board(language, [](DeviceKind, const std::string&) { return std::string("主矩阵"); });
      board.Apply(lost);
      const std::string line = language == std::string("chs") ? c.chinese : c.english;
      EXPECT_EQ(board.Apply({lost.kind, lost.oid, lost.port, DeviceFault::kNone, "", c.missed}), line);
      // What to do stays in the window until the matrix's next notice; a plain recovery leaves no line.
      EXPECT_EQ(board.Lines(), c.missed ? std::vector<std::string>{line} : std::vector<std::string>{});
      board.Apply(lost);
      board.Apply({lost.kind, lost.oid, lost.port, DeviceFault::kNoLongerDriven, ""});
      EXPECT_TRUE(board.Lines().empty());
    }
  }
}

// The lines of links that are down come first, whatever order they were told in, and the pane keeps the
// first in view when a line that may follow from it is told: the scene whose windows did not open follows
// from the wall's missing port. Among the links, and among the others, the line told is kept in view.
TEST_F(DeviceNoticeBoardTest, LinksThatAreDownComeFirstAndStayInViewAheadOfWhatFollowsFromThem) {
  CDeviceNoticeBoard board("chs", [](DeviceKind, const std::string& oid) { return ShownName(oid); });
  const DEVICE_NOTICE scene{DeviceKind::kScene, "ZEMB_SCENE.day", "", DeviceFault::kNotApplied, ""};
  const DEVICE_NOTICE script{DeviceKind::kMatrixModel, "DRGB", "", DeviceFault::kScriptFailed, "division by zero"};
  const DEVICE_NOTICE back{DeviceKind::kMatrix, "ZEMB_MATRIX.aux", "COM2", DeviceFault::kNone, "", true};
  const DEVICE_NOTICE sent{DeviceKind::kMatrix, "ZEMB_MATRIX.aux", "COM2", DeviceFault::kWriteFailed, "Broken pipe"};

  const std::string sceneLine = board.Apply(scene);
  EXPECT_EQ(board.LineToKeepInView(sceneLine), 0);
  const std::string missingLine = board.Apply(missing);
  EXPECT_EQ(board.Lines(), (std::vector<std::string>{missingLine, sceneLine}));
  EXPECT_EQ(board.LineToKeepInView(missingLine), 0);
  EXPECT_EQ(board.LineToKeepInView(sceneLine), 0) << "the cause stays in view";
  const std::string scriptLine = board.Apply(script);
  const std::string backLine = board.Apply(back);
  const std::string refusedLine = board.Apply(refused);
  EXPECT_EQ(board.Lines(), (std::vector<std::string>{missingLine, refusedLine, backLine, sceneLine, scriptLine}));
  EXPECT_EQ(board.LineToKeepInView(refusedLine), 1);
  EXPECT_EQ(board.LineToKeepInView(scriptLine), 0);
  const std::string sentLine = board.Apply(sent);
  EXPECT_EQ(board.Lines(), (std::vector<std::string>{missingLine, sentLine, refusedLine, sceneLine, scriptLine}));
  EXPECT_EQ(board.LineToKeepInView(sentLine), 1);
  EXPECT_EQ(board.text().toStdString(),
            missingLine + "\n" + sentLine + "\n" + refusedLine + "\n" + sceneLine + "\n" + scriptLine);
  EXPECT_EQ(board.LineToKeepInView("矩阵 x: 已恢复正常"), std::nullopt) << "a line not shown";

  // With the links working again, the line told is kept in view wherever it stands.
  for (const DEVICE_NOTICE& link : {missing, refused, sent}) {
    board.Apply({link.kind, link.oid, link.port, DeviceFault::kNone, ""});
  }
  EXPECT_EQ(board.Lines(), (std::vector<std::string>{sceneLine, scriptLine}));
  EXPECT_EQ(board.LineToKeepInView(scriptLine), 1);
}

// Names, models and OIDs of a megabyte: the status bar and standard error name each device cut as the screen
// cuts names, and no line grows with them.
TEST_F(DeviceNoticeBoardTest, NamesOfAMegabyteAreToldCut) {
  const std::string longText = "x" + std::string(1 << 20, 'y');
  resources.records["ZEMB_MATRIX.main"]->name = "主矩阵" + longText;
  const std::vector<DEVICE_NOTICE> notices = {
      refused,
      {DeviceKind::kMatrixModel, "model" + longText, "", DeviceFault::kScriptNotUsed, "compiling failed"},
      {DeviceKind::kWall, "ZEMB_VWALL." + longText, "COM4", DeviceFault::kHungUp, ""}};
  testing::internal::CaptureStderr();
  CMainFrame& f = MakeFrame();
  for (const DEVICE_NOTICE& notice : notices) platform::ReportDeviceNotice(notice);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Shown(f).size() == 3; }));
  for (const DEVICE_NOTICE& notice : notices) {
    platform::ReportDeviceNotice({notice.kind, notice.oid, notice.port, DeviceFault::kNoLongerDriven, ""});
  }
  ASSERT_TRUE(ProcessEventsUntil([&] { return Shown(f).empty(); }));
  const std::vector<std::string> told = ToldOnStandardError();
  EXPECT_EQ(told, (std::vector<std::string>{
                      "矩阵 " + ShownName("主矩阵" + longText) + " (TCP://127.0.0.1:4001): 无法连接 (连接被拒绝)",
                      "矩阵型号 " + ShownName("model" + longText) + ": 切换脚本不可用 (compiling failed)",
                      "拼接墙 " + ShownName("ZEMB_VWALL." + longText) + " (COM4): 串口线路已断开"}));
}

}  // namespace
