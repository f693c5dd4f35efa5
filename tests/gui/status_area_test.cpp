// However many problems and device faults the status bar tells, it keeps its height: the panes above it, the
// signal list among them, stay where the operator's pointer is; each line reads whole within its pane, the
// line told last shows, and a link that is down stays in view ahead of the lines that follow from it.
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/scene_records.h"
#include "core/wall_records.h"
#include "gui/device_notice_board.h"
#include "gui/status_lines.h"
#include "main_frame_fixture.h"
#include "platform/device_notice.h"
#include "platform/access_refusal.h"
#include "platform/problem_report.h"
#include "platform/words.h"
#include "resdb/store_damage_words.h"
#include "resdb/store_refusal.h"
#include "server/startup_config.h"
#include "test_support.h"

namespace {

using namespace gui_test;
using platform::DEVICE_NOTICE;
using platform::DeviceFault;
using platform::DeviceKind;

constexpr int kSignals = 40;
constexpr int kFaults = 12;

// Where the signal list's rows show in the window, and how many show whole.
struct LIST_VIEW_PLACE {
  QRect rect;
  int wholeRows = 0;
  bool operator==(const LIST_VIEW_PLACE&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LIST_VIEW_PLACE& place) {
  return out << place.rect.x() << "," << place.rect.y() << " " << place.rect.width() << "x" << place.rect.height()
             << ", " << place.wholeRows << " whole rows";
}

DEVICE_NOTICE MatrixFault(int n, DeviceFault fault = DeviceFault::kCannotConnect) {
  char oid[32];
  std::snprintf(oid, sizeof oid, "ZEMB_MATRIX.m%02d", n);
  return {DeviceKind::kMatrix, oid, "TCP://10.0.0." + std::to_string(n) + ":4001", fault,
          fault == DeviceFault::kNone ? "" : "Connection refused"};
}

// A fault whose line wraps in the pane at any width the tests give the window; of many words, into more rows
// than the pane shows.
DEVICE_NOTICE WrappingFault(int n, int words = 4) {
  DEVICE_NOTICE notice = MatrixFault(n, DeviceFault::kWriteFailed);
  notice.detail = "a reason long enough to wrap in the pane";
  for (int word = 0; word < words; ++word) notice.detail += " " + std::string(40, '.');
  return notice;
}

class StatusAreaTest : public MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    test_support::ClearDeviceNotices();
    for (int n = 1; n <= kSignals; ++n) {
      resources.Add(MakeSignal("ZEMB_SIGNAL.s" + std::to_string(n), "cam" + std::to_string(n)), "ZEMB_SIGNAL.ROOT.ID");
    }
  }
  void TearDown() override {
    for (int n = 1; n <= kFaults; ++n) platform::ReportDeviceNotice(MatrixFault(n, DeviceFault::kNone));
    MainFrameTest::TearDown();
  }

  CMainFrame& ShownFrame() {
    CMainFrame& f = MakeFrame();
    f.InitResourceViews();
    f.resize(1280, 800);
    f.show();
    ProcessPendingEvents();
    return f;
  }
  static LIST_VIEW_PLACE SignalListPlace(CMainFrame& f) {
    ProcessPendingEvents();
    auto* list = f.findChild<QListView*>("signalList");
    LIST_VIEW_PLACE place;
    if (!list) return place;
    place.rect = QRect(list->viewport()->mapTo(&f, QPoint(0, 0)), list->viewport()->size());
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      if (list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0)))) ++place.wholeRows;
    }
    return place;
  }
  static int DeviceLines(const CMainFrame& f) {
    return static_cast<int>(f.DeviceNotices()->Lines().size());
  }
  static CStatusLines* PaneOf(const QLabel& label) {
    return dynamic_cast<CStatusLines*>(label.parentWidget() ? label.parentWidget()->parentWidget() : nullptr);
  }
  // Whether the label's line (counted from 0) lies whole, with all its wrapped rows, in its pane's view.
  static bool LineInView(const QLabel& label, int line) {
    const CStatusLines* pane = PaneOf(label);
    if (!pane) return false;
    const QRect lineRect = pane->LineRect(line);
    const QRect inViewport(label.mapTo(pane->viewport(), lineRect.topLeft()), lineRect.size());
    return !lineRect.isEmpty() && pane->viewport()->rect().contains(inViewport);
  }
};

TEST_F(StatusAreaTest, ALinesPlaceIsWhereTheLabelLaysItOutWrappedToItsWidth) {
  CMainFrame& f = ShownFrame();
  auto* board = f.findChild<QLabel*>("deviceNotice");
  ASSERT_NE(board, nullptr);
  const CStatusLines* pane = PaneOf(*board);
  ASSERT_NE(pane, nullptr);
  platform::ReportDeviceNotice(MatrixFault(1));
  platform::ReportDeviceNotice(WrappingFault(2));
  platform::ReportDeviceNotice(MatrixFault(3));
  ASSERT_TRUE(ProcessEventsUntil([&] { return DeviceLines(f) == 3; }));
  ProcessPendingEvents();

  const int row = pane->LineRect(0).height();
  EXPECT_GT(row, 0);
  EXPECT_GE(pane->LineRect(1).height(), 2 * row) << "the long line wraps";
  EXPECT_EQ(pane->LineRect(1).top(), pane->LineRect(0).bottom() + 1);
  EXPECT_EQ(pane->LineRect(2).top(), pane->LineRect(1).bottom() + 1);
  EXPECT_EQ(pane->LineRect(2).height(), row);
  EXPECT_EQ(pane->LineRect(2).bottom() + 1, board->contentsRect().top() + board->heightForWidth(board->width()))
      << "the last line ends where the label's text does";
  EXPECT_TRUE(pane->LineRect(3).isEmpty());
}

// A line told below the view is scrolled to with all its rows, however many it wraps into; one of more rows
// than the pane shows, from its start.
TEST_F(StatusAreaTest, AWrappedLineToldBelowTheViewShowsWithAllItsRows) {
  CMainFrame& f = ShownFrame();
  constexpr int kBefore = 5;
  for (int n = 1; n <= kBefore; ++n) platform::ReportDeviceNotice(MatrixFault(n));
  ASSERT_TRUE(ProcessEventsUntil([&] { return DeviceLines(f) == kBefore; }));
  ProcessPendingEvents();
  auto* board = f.findChild<QLabel*>("deviceNotice");
  ASSERT_NE(board, nullptr);
  const CStatusLines* pane = PaneOf(*board);
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(LineInView(*board, kBefore - 1));

  platform::ReportDeviceNotice(WrappingFault(kBefore + 1));
  ASSERT_TRUE(ProcessEventsUntil([&] { return DeviceLines(f) == kBefore + 1; }));
  ProcessPendingEvents();
  ASSERT_GE(pane->LineRect(kBefore).height(), 2 * pane->LineRect(0).height()) << "the line wraps";
  EXPECT_TRUE(LineInView(*board, kBefore));

  platform::ReportDeviceNotice(WrappingFault(kBefore + 2, 40));
  ASSERT_TRUE(ProcessEventsUntil([&] { return DeviceLines(f) == kBefore + 2; }));
  ProcessPendingEvents();
  const QRect tall = pane->LineRect(kBefore + 1);
  ASSERT_GT(tall.height(), pane->viewport()->height());
  EXPECT_EQ(board->mapTo(pane->viewport(), tall.topLeft()).y(), 0) << "its start at the pane's top";
}

TEST_F(StatusAreaTest, ManyFaultLinesAndProblemsLeaveTheSignalListWhereItWas) {
  CMainFrame& f = ShownFrame();
  const LIST_VIEW_PLACE before = SignalListPlace(f);
  ASSERT_GE(before.wholeRows, 10) << before;

  struct STEP {
    const char* what;
    int faults;  // matrices 1 to faults fail, the others work
  };
  for (const STEP& step : {STEP{"one fault", 1}, STEP{"twelve faults", kFaults}, STEP{"all taken back", 0},
                           STEP{"twelve faults again", kFaults}}) {
    for (int n = 1; n <= kFaults; ++n) {
      platform::ReportDeviceNotice(MatrixFault(n, n <= step.faults ? DeviceFault::kCannotConnect : DeviceFault::kNone));
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return DeviceLines(f) == step.faults; })) << step.what;
    EXPECT_EQ(SignalListPlace(f), before) << step.what;
  }
  SavePicture(f.grab().toImage(), "main_frame_twelve_faults.png");

  // A line told among the others is scrolled to, wherever it stands.
  auto* board = f.findChild<QLabel*>("deviceNotice");
  ASSERT_NE(board, nullptr);
  EXPECT_FALSE(LineInView(*board, 2)) << "the area shows only a few lines";
  const std::string third = f.DeviceNotices()->Lines().at(2);
  platform::ReportDeviceNotice(MatrixFault(3, DeviceFault::kWriteFailed));
  ASSERT_TRUE(ProcessEventsUntil([&] { return f.DeviceNotices()->Lines().at(2) != third; }));
  ProcessPendingEvents();
  EXPECT_TRUE(LineInView(*board, 2)) << "the line told last shows";

  // Problems reported, many and long, neither.
  for (int n = 1; n <= kFaults; ++n) {
    platform::ReportProblem("problem " + std::to_string(n) + ": " + std::string(300, 'x'));
  }
  auto* problems = f.findChild<QLabel*>("problemNotice");
  ASSERT_NE(problems, nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] { return problems->text().contains("problem 12:"); }));
  EXPECT_EQ(SignalListPlace(f), before) << "after the problems";
  SavePicture(f.grab().toImage(), "main_frame_twelve_faults_and_problems.png");
  EXPECT_FALSE(LineInView(*problems, 0)) << "the first problem scrolled away";
  auto* area = qobject_cast<QScrollArea*>(problems->parentWidget()->parentWidget());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(problems->mapTo(area->viewport(), QPoint(0, problems->height())).y(), area->viewport()->height())
      << "the latest problem shows at the end";
}

// At start-up the units' port is missing and another control client holds the TCP matrix, and the scenes
// recalled since did not open all their windows: twelve device lines. At 1280 and 1600 pixels wide every
// line reads whole within its pane (wrapped, nothing beyond the pane's width), the missing port's line,
// which the scenes' follow from, and the held matrix's are in view ahead of the scenes', however many are
// told after them, a scroll bar says more lines are there, and the status bar keeps the height it has without
// a fault, also when the lines were there before the window showed.
TEST_F(StatusAreaTest, AHeldMatrixReadsWholeAndTheMissingPortStaysInViewAtEveryWidth) {
  constexpr int kWidths[] = {1280, 1600};
  std::vector<LIST_VIEW_PLACE> without;
  CMainFrame& plain = ShownFrame();
  for (const int width : kWidths) {
    plain.resize(width, 800);
    without.push_back(SignalListPlace(plain));
  }
  frame.reset();

  auto wall = std::make_shared<WALL_RESOURCE>();
  wall->oid = "ZEMB_VWALL.hall";
  wall->type = restype::kWall;
  wall->name = "Wall";
  resources.Add(wall);
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->oid = "ZEMB_MATRIX.main";
  matrix->type = restype::kMatrix;
  matrix->name = "main";
  resources.Add(matrix);
  const DEVICE_NOTICE missing{DeviceKind::kWall, wall->oid, "COM3", DeviceFault::kPortMissing,
                              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ZQ3-if00-port0"};
  const DEVICE_NOTICE held{DeviceKind::kMatrix,
                           matrix->oid,
                           "TCP://10.0.0.5:4001",
                           DeviceFault::kWriteFailed,
                           "16 of 16 commands not sent: the matrix closes new connections at once (another control "
                           "client may be holding it)",
                           false,
                           "16 条命令中 16 条未发送：矩阵立即关闭新连接（可能有其他控制端占用该矩阵）"};
  platform::ReportDeviceNotice(missing);
  platform::ReportDeviceNotice(held);
  constexpr int kScenes = 10;
  for (int n = 1; n <= kScenes; ++n) {
    auto scene = std::make_shared<MODE_RESOURCE>();
    scene->oid = "ZEMB_SCENE.s" + std::to_string(n);
    scene->type = restype::kScene;
    scene->name = "值班场景 " + std::to_string(n);
    resources.Add(scene);
    platform::ReportDeviceNotice({DeviceKind::kScene, scene->oid, "", DeviceFault::kNotApplied, ""});
  }

  // The window comes with the faults already known, and shows them.
  CMainFrame& f = MakeFrame();
  ASSERT_TRUE(ProcessEventsUntil([&] { return DeviceLines(f) == 2 + kScenes; }));
  f.InitResourceViews();
  f.show();
  ProcessPendingEvents();
  auto* board = f.findChild<QLabel*>("deviceNotice");
  ASSERT_NE(board, nullptr);
  CStatusLines* pane = PaneOf(*board);
  ASSERT_NE(pane, nullptr);
  const std::vector<std::string> lines = f.DeviceNotices()->Lines();
  ASSERT_EQ(lines.size(), 2u + kScenes);
  EXPECT_EQ(lines[0], "拼接墙 Wall (COM3): 串口不存在 (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ZQ3-if00-port0)");
  EXPECT_EQ(lines[1], "矩阵 main (TCP://10.0.0.5:4001): 发送失败 (16 条命令中 16 条未发送：矩阵立即关闭新连接（可能有其他控制端占用"
                      "该矩阵）)");
  EXPECT_EQ(lines[2], "场景 值班场景 1: 未能全部应用，有窗口未打开");

  for (std::size_t at = 0; at < std::size(kWidths); ++at) {
    const int width = kWidths[at];
    f.resize(width, 800);
    // A scene told last does not scroll the causes away.
    const std::string last = "ZEMB_SCENE.s" + std::to_string(kScenes);
    platform::ReportDeviceNotice({DeviceKind::kScene, last, "", DeviceFault::kNone, ""});
    platform::ReportDeviceNotice({DeviceKind::kScene, last, "", DeviceFault::kNotApplied, ""});
    ProcessPendingEvents();
    ASSERT_EQ(f.DeviceNotices()->Lines(), lines);
    SavePicture(f.grab().toImage(), QString("main_frame_held_matrix_%1.png").arg(width));

    EXPECT_EQ(SignalListPlace(f), without[at]) << width << " px: the status bar keeps its height";
    for (const QLabel* label : {static_cast<const QLabel*>(board), f.findChild<const QLabel*>("problemNotice")}) {
      const CStatusLines* shown = label ? PaneOf(*label) : nullptr;
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->height(), shown->LinesHeight()) << width << " px";
    }
    EXPECT_TRUE(LineInView(*board, 0)) << width << " px: the missing port";
    EXPECT_TRUE(LineInView(*board, 1)) << width << " px: the held matrix";
    EXPECT_FALSE(LineInView(*board, static_cast<int>(lines.size()) - 1)) << width << " px";
    EXPECT_TRUE(pane->verticalScrollBar()->isVisible()) << width << " px: more lines are there";
    // Each line, laid out as the label lays it out, stays within the pane's view.
    EXPECT_LE(board->width(), pane->viewport()->width()) << width << " px";
    EXPECT_EQ(pane->horizontalScrollBar()->maximum(), 0) << width << " px";
    const QRect wrapTo(0, 0, board->contentsRect().width(), 1 << 20);
    for (const std::string& line : lines) {
      const QRect laidOut = board->fontMetrics().boundingRect(wrapTo, Qt::AlignLeft | Qt::TextWordWrap,
                                                               QString::fromStdString(line));
      EXPECT_LE(laidOut.width(), wrapTo.width()) << width << " px: " << line;
    }
  }
  for (const DEVICE_NOTICE& device : {missing, held}) {
    platform::ReportDeviceNotice({device.kind, device.oid, device.port, DeviceFault::kNoLongerDriven, ""});
  }
  for (int n = 1; n <= kScenes; ++n) {
    platform::ReportDeviceNotice({DeviceKind::kScene, "ZEMB_SCENE.s" + std::to_string(n), "", DeviceFault::kNone, ""});
  }
}

// The device lines as the device layers tell them, in each language of the interface: Chinese by default, English
// where the interface language is another. Reasons, counts and the advice of a matrix that works again all read in
// the window's language; only names, ports and paths stay as they are.
TEST_F(StatusAreaTest, TheDeviceLinesReasonsAndAdviceAreInTheInterfacesLanguage) {
  auto wall = std::make_shared<WALL_RESOURCE>();
  wall->oid = "ZEMB_VWALL.lobby";
  wall->type = restype::kWall;
  wall->name = "Lobby";
  resources.Add(wall);
  for (const char* name : {"main", "backup", "spare", "studio"}) {
    auto matrix = std::make_shared<MATRIX_RESOURCE>();
    matrix->oid = std::string("ZEMB_MATRIX.") + name;
    matrix->type = restype::kMatrix;
    matrix->name = name;
    resources.Add(matrix);
  }
  const platform::WORDS unacknowledged{
      "1 of 1 command not sent: the matrix did not acknowledge them within 2 s: is it switched on and cabled?",
      "1 条命令中 1 条未发送：矩阵在 2 秒内未确认收到命令：请检查矩阵是否开机、网线是否连接"};
  const platform::WORDS refused = platform::LossReason(DeviceFault::kCannotConnect, platform::SystemWords(ECONNREFUSED));
  const platform::WORDS held{"16 of 16 commands not sent: ", "16 条命令中 16 条未发送："};
  const platform::WORDS closesAtOnce{
      "the matrix closes new connections at once (another control client may be holding it)",
      "矩阵立即关闭新连接（可能有其他控制端占用该矩阵）"};
  // A one-client matrix that may still hold the program's connection lost with its cable, which a new one could not
  // end.
  const platform::WORDS heldSinceTheCable{
      "1 of 1 command not sent: the matrix reset the connection before answering; another control client may be "
      "holding it, or the matrix still holds this program's earlier connection, lost with its cable, which it may "
      "keep until switched off and on",
      "1 条命令中 1 条未发送：矩阵未应答就重置了连接，可能有其他控制端占用该矩阵，或矩阵仍保留本程序断线前的连接，"
      "可能需将矩阵断电重启"};
  const auto notice = [](DeviceKind kind, const std::string& oid, const std::string& port, DeviceFault fault,
                         const platform::WORDS& detail) {
    return DEVICE_NOTICE{kind, oid, port, fault, detail.en, false, detail.zh};
  };
  const std::vector<DEVICE_NOTICE> faults = {
      notice(DeviceKind::kWall, wall->oid, "COM5", DeviceFault::kPortMissing,
             platform::WORDS::Same("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ZQ3-if00-port0")),
      notice(DeviceKind::kMatrix, "ZEMB_MATRIX.main", "TCP://10.0.0.5:4001", DeviceFault::kWriteFailed, unacknowledged),
      notice(DeviceKind::kMatrix, "ZEMB_MATRIX.backup", "TCP://10.0.0.6:4001", DeviceFault::kWriteFailed,
             held + closesAtOnce),
      notice(DeviceKind::kMatrix, "ZEMB_MATRIX.spare", "TCP://10.0.0.8:4001", DeviceFault::kWriteFailed,
             heldSinceTheCable),
      notice(DeviceKind::kMatrix, "ZEMB_MATRIX.studio", "TCP://10.0.0.7:4001", DeviceFault::kWriteFailed,
             platform::WORDS{"1 of 1 command not sent: ", "1 条命令中 1 条未发送："} + refused),
  };
  const struct {
    const char* language;
    std::vector<std::string> lines;
  } languages[] = {
      {"chs",
       {"拼接墙 Lobby (COM5): 串口不存在 (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ZQ3-if00-port0)",
        "矩阵 backup (TCP://10.0.0.6:4001): 发送失败 (16 条命令中 16 条未发送：矩阵立即关闭新连接（可能有其他控制端占用该矩阵）)",
        "矩阵 spare (TCP://10.0.0.8:4001): 发送失败 (1 条命令中 1 条未发送：矩阵未应答就重置了连接，可能有其他控制端占用该矩阵，"
        "或矩阵仍保留本程序断线前的连接，可能需将矩阵断电重启)",
        "矩阵 studio (TCP://10.0.0.7:4001): 发送失败 (1 条命令中 1 条未发送：无法连接（连接被拒绝）)",
        "矩阵 main (TCP://10.0.0.5:4001): 已恢复正常；故障期间打开的窗口可能仍显示原输入，请重新执行场景或重新拖放信号"}},
      {"en",
       {"Wall Lobby (COM5): the serial port does not exist (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ZQ3-if00-port0)",
        "Matrix backup (TCP://10.0.0.6:4001): sending failed (16 of 16 commands not sent: the matrix closes new "
        "connections at once (another control client may be holding it))",
        "Matrix spare (TCP://10.0.0.8:4001): sending failed (1 of 1 command not sent: the matrix reset the connection "
        "before answering; another control client may be holding it, or the matrix still holds this program's earlier "
        "connection, lost with its cable, which it may keep until switched off and on)",
        "Matrix studio (TCP://10.0.0.7:4001): sending failed (1 of 1 command not sent: no connection (Connection "
        "refused))",
        "Matrix main (TCP://10.0.0.5:4001): works again; windows opened while it failed may still show the old input: "
        "recall the scene or drop again"}},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    test_support::ClearDeviceNotices();
    CMainFrame& f = MakeFrame({}, l.language);
    f.InitResourceViews();
    f.resize(1280, 800);
    f.show();
    for (const DEVICE_NOTICE& fault : faults) platform::ReportDeviceNotice(fault);
    // The first matrix's commands reach it again.
    platform::ReportDeviceNotice({DeviceKind::kMatrix, "ZEMB_MATRIX.main", "TCP://10.0.0.5:4001", DeviceFault::kNone,
                                  "", true});
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.DeviceNotices()->Lines().size() == l.lines.size(); }));
    ProcessPendingEvents();
    EXPECT_EQ(f.DeviceNotices()->Lines(), l.lines);
    SavePicture(f.grab().toImage(), QString("main_frame_device_lines_%1.png").arg(l.language));
    // Every line of the pane, as far as it scrolls.
    SavePicture(f.findChild<QLabel*>("deviceNotice")->grab().toImage(),
                QString("device_lines_%1.png").arg(l.language));
    for (const DEVICE_NOTICE& fault : faults) {
      platform::ReportDeviceNotice({fault.kind, fault.oid, fault.port, DeviceFault::kNoLongerDriven, ""});
    }
    frame.reset();
  }
}


// The store's and the work folder's lines as the start and the store tell them, in each language of the
// interface: Chinese by default, English where the interface language is another. Reasons and what to do read in
// the window's language; the advice is the command root runs, naming the user outright, and paths and names stay
// as they are.
TEST_F(StatusAreaTest, TheStoresAndWorkFoldersLinesAndAdviceAreInTheInterfacesLanguage) {
  test_support::TempFolder work;
  const std::string store = "/srv/zemb/wall/Resource.db";
  platform::ACCESS_REFUSAL restored{store, false, platform::SystemWords(EACCES), true, "operator", "root"};
  platform::ACCESS_REFUSAL folder{"/srv/zemb/wall", true, platform::SystemWords(EROFS)};
  test_support::WriteBytes(work.Path() / "file", "x");
  platform::WORDS unmade;
  ASSERT_FALSE(MakeWorkFolder(work.Path() / "file" / "work", &unmade));
  const std::string unmadeFolder = (work.Path() / "file" / "work").string();
  const std::string file = (work.Path() / "file").string();
  const std::vector<platform::WORDS> problems = {
      resdb::StoreRefusalLine(store, restored, resdb::StoreUse::kRead),
      resdb::StoreRefusalLine(store, folder, resdb::StoreUse::kWrite),
      platform::WORDS{"Resource.db could not be created: ", "无法创建 Resource.db："} + unmade,
      resdb::NotAStoreLine(store),
  };
  const struct {
    const char* language;
    std::vector<std::string> lines;
  } languages[] = {
      {"chs",
       {"资源库 /srv/zemb/wall/Resource.db 无法读取（权限不足：它属于 root，而当前用户是 operator）；在 root 把它交给当前"
        "用户之前，不会显示或保存任何内容：sudo chown operator /srv/zemb/wall/Resource.db",
        "资源库 /srv/zemb/wall/Resource.db 无法写入：其所在文件夹 /srv/zemb/wall 不能新建文件（只读文件系统）；在该文件夹"
        "能新建文件之前，不会保存任何内容",
        "无法创建 Resource.db：工作文件夹 " + unmadeFolder + " 无法创建（无法创建 " + unmadeFolder + "：不是文件夹）；" +
            file + " 是文件，不是文件夹：请把它移开（mv " + file + " " + file + ".aside），或在 ZEMB_WORK_DIR 中指定另一个文件夹",
        "资源库 /srv/zemb/wall/Resource.db 不是资源库：它的开头不是 SQLite 数据库的开头（另一种文件，或从开头被覆盖的资源"
        "库）；请从备份恢复资源库，或把此文件移开（mv /srv/zemb/wall/Resource.db /srv/zemb/wall/Resource.db.aside）后重新"
        "启动程序，程序会新建一个空的资源库"}},
      {"en",
       {"the resource store /srv/zemb/wall/Resource.db cannot be read (Permission denied: it is root's, and this user "
        "is operator); nothing is shown or saved until root gives it to this user: sudo chown operator "
        "/srv/zemb/wall/Resource.db",
        "the resource store /srv/zemb/wall/Resource.db cannot be written: its folder /srv/zemb/wall takes no new files "
        "(Read-only file system); nothing is saved until it does",
        "Resource.db could not be created: the work folder " + unmadeFolder + " cannot be made (cannot create " +
            unmadeFolder + ": Not a directory); " + file + " is a file, not a folder: move it aside (mv " + file + " " +
            file + ".aside) or name another folder in ZEMB_WORK_DIR",
        "the resource store /srv/zemb/wall/Resource.db is no store: it does not begin as an SQLite database does (a "
        "file of another kind, or a store overwritten from its start); put the store back from a backup, or move this "
        "file aside (mv /srv/zemb/wall/Resource.db /srv/zemb/wall/Resource.db.aside) and start the program again, "
        "which makes a new, empty store"}},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    CMainFrame& f = MakeFrame({}, l.language);
    f.InitResourceViews();
    f.resize(1280, 800);
    f.show();
    for (const platform::WORDS& problem : problems) platform::ReportProblem(problem);
    auto* notice = f.findChild<QLabel*>("problemNotice");
    ASSERT_NE(notice, nullptr);
    const QString last = QString::fromStdString(l.lines.back());
    ASSERT_TRUE(ProcessEventsUntil([&] { return notice->text().endsWith(last); }));
    ProcessPendingEvents();
    // Problems told before the window (by other tests of this process) come first.
    const QStringList shown = notice->text().split('\n');
    std::vector<std::string> latest;
    for (qsizetype at = std::max<qsizetype>(0, shown.size() - 4); at < shown.size(); ++at) {
      latest.push_back(shown[at].toStdString());
    }
    EXPECT_EQ(latest, l.lines);
    SavePicture(f.grab().toImage(), QString("main_frame_store_lines_%1.png").arg(l.language));
    // Every line of the pane, as far as it scrolls.
    SavePicture(notice->grab().toImage(), QString("store_lines_%1.png").arg(l.language));
    frame.reset();
  }
}

}  // namespace
