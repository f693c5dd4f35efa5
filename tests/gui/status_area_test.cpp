// However many problems and device faults the status bar tells, it keeps its height: the panes above it, the
// signal list among them, stay where the operator's pointer is, and the line told last shows.
#include <QLabel>
#include <QListView>
#include <QScrollArea>

#include <cstdio>
#include <ostream>
#include <string>

#include "gui/device_notice_board.h"
#include "main_frame_fixture.h"
#include "platform/device_notice.h"
#include "platform/problem_report.h"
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
  // Whether the label's line (counted from 0) lies whole in the view of the scroll area the label is in; its
  // lines are alike, each as tall as the others.
  static bool LineInView(const QLabel& label, int line) {
    auto* area = qobject_cast<QScrollArea*>(label.parentWidget() ? label.parentWidget()->parentWidget() : nullptr);
    if (!area) return false;
    const int spacing = label.contentsRect().height() / static_cast<int>(label.text().count('\n') + 1);
    const QRect lineRect(0, label.contentsRect().top() + line * spacing, label.width(), spacing);
    const QRect inViewport(label.mapTo(area->viewport(), lineRect.topLeft()), lineRect.size());
    return area->viewport()->rect().contains(inViewport);
  }
};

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

}  // namespace
