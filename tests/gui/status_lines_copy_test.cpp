// The status bar's lines carry what to do, a command among it (sudo chown ...): the technician selects it with
// the mouse and copies it, with Ctrl+C or the menu of the line, to paste it where it is run. The lines stay out
// of the keyboard's way: Tab never stops on them.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "gui/device_notice_board.h"
#include "label_text_place.h"
#include "main_frame_fixture.h"
#include "platform/device_notice.h"
#include "platform/problem_report.h"
#include "test_support.h"

// A namespace of its own: the unity build puts the tests' files together.
namespace status_lines_copy {

using namespace gui_test;
using platform::DEVICE_NOTICE;
using platform::DeviceFault;
using platform::DeviceKind;

constexpr const char* kAdvice = "sudo chown operator /srv/zemb/wall/Resource.db";

DEVICE_NOTICE MatrixFault(int n, DeviceFault fault = DeviceFault::kCannotConnect) {
  const std::string oid = "ZEMB_MATRIX.m" + std::to_string(n);
  return {DeviceKind::kMatrix, oid, "TCP://10.0.0." + std::to_string(n) + ":4001", fault,
          fault == DeviceFault::kNone ? "" : "Connection refused"};
}

// Clicks on the label's first character, which leaves nothing selected, then presses on the first character of
// its text from `from`, moves over it as a hand does and lets go on its last before `to`; false when the label
// draws no such text. The events come as the window system's do: the press gives the focus as a real one does.
testing::AssertionResult DragOver(QLabel* label, int from, int to) {
  const std::optional<QPoint> start = label_text::Place(*label, from);
  const std::optional<QPoint> end = label_text::Place(*label, to);
  const std::optional<QPoint> first = label_text::Place(*label, 0);
  if (!start || !end || !first) return testing::AssertionFailure() << "the label draws no selectable text there";
  QTest::mouseClick(label, Qt::LeftButton, {}, *first + QPoint(1, 0));
  // Past the double-click interval, so that the press starts a selection of its own.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  // Inside the first and the last character, nearer their outer edges.
  const QPoint inFirst = *start + QPoint(1, 0), inLast = *end - QPoint(1, 0);
  QTest::mousePress(label, Qt::LeftButton, {}, inFirst);
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(label, inFirst + (inLast - inFirst) * step / 4);
  QTest::mouseRelease(label, Qt::LeftButton, {}, inLast);
  ProcessPendingEvents();
  return testing::AssertionSuccess();
}

// Copies what the label has selected as the operator does, by the keys or by the label's menu.
enum class CopyBy { kKeys, kMenu };
testing::AssertionResult Copy(QLabel* label, CopyBy by, QPoint at) {
  if (by == CopyBy::kKeys) {
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    return testing::AssertionSuccess();
  }
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, label->mapToGlobal(at));
  QCoreApplication::sendEvent(label, &request);
  ProcessPendingEvents();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return testing::AssertionFailure() << "no menu comes up on the line";
  QAction* copy = menu->findChild<QAction*>("edit-copy");
  if (!copy || !copy->isEnabled()) {
    menu->close();
    return testing::AssertionFailure() << "the line's menu has no Copy to choose";
  }
  copy->trigger();
  menu->close();
  return testing::AssertionSuccess();
}

class StatusLinesCopyTest : public MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    test_support::ClearDeviceNotices();
  }
  void TearDown() override {
    for (int n = 1; n <= 3; ++n) platform::ReportDeviceNotice(MatrixFault(n, DeviceFault::kNoLongerDriven));
    MainFrameTest::TearDown();
  }
  CMainFrame& ShownFrame() {
    CMainFrame& f = MakeFrame();
    f.InitResourceViews();
    f.resize(1280, 800);
    f.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    ProcessPendingEvents();
    return f;
  }
};

// A part of the latest problem (its advice), the whole of the device line in view and two device lines, each
// copied both ways: the same text, lines apart as they were told.
TEST_F(StatusLinesCopyTest, PartOfALineALineOrTwoSelectedWithTheMouseAreCopiedAlikeByTheKeysAndByTheMenu) {
  CMainFrame& f = ShownFrame();
  platform::ReportProblem(std::string("the resource store /srv/zemb/wall/Resource.db cannot be read; nothing is "
                                      "shown or saved until root gives it to this user: ") + kAdvice);
  for (int n = 1; n <= 3; ++n) platform::ReportDeviceNotice(MatrixFault(n));
  auto* problems = f.findChild<QLabel*>("problemNotice");
  auto* devices = f.findChild<QLabel*>("deviceNotice");
  ASSERT_TRUE(problems && devices);
  ASSERT_TRUE(ProcessEventsUntil([&] {
    return problems->text().endsWith(kAdvice) && f.DeviceNotices()->Lines().size() == 3;
  }));
  ProcessPendingEvents();

  const QString advice = QString::fromUtf8(kAdvice);
  const std::vector<std::string> lines = f.DeviceNotices()->Lines();
  const QString lastDevice = QString::fromStdString(lines.back());
  const QString lastTwo = QString::fromStdString(lines.at(1) + "\n" + lines.at(2));
  const struct {
    const char* what;
    QLabel* label;
    QString wanted;
  } spans[] = {{"the problem's advice", problems, advice},
               {"the device line told last", devices, lastDevice},
               {"two device lines, a line each", devices, lastTwo}};
  for (const auto& span : spans) {
    for (const CopyBy by : {CopyBy::kKeys, CopyBy::kMenu}) {
      SCOPED_TRACE(std::string(span.what) + (by == CopyBy::kKeys ? ", Ctrl+C" : ", the menu's Copy"));
      QApplication::clipboard()->setText("left from before");
      const int from = static_cast<int>(span.label->text().lastIndexOf(span.wanted));
      ASSERT_GE(from, 0);
      ASSERT_TRUE(DragOver(span.label, from, from + static_cast<int>(span.wanted.size())));
      EXPECT_EQ(span.label->selectedText().replace(QChar::ParagraphSeparator, '\n'), span.wanted);
      EXPECT_TRUE(span.label->hasFocus()) << "the keys go to the line clicked";
      ASSERT_TRUE(Copy(span.label, by, *label_text::Place(*span.label, from)));
      EXPECT_EQ(QApplication::clipboard()->text(), span.wanted);
    }
  }
  // The text copied is the line's as it was told: its letters unchanged.
  EXPECT_TRUE(problems->text().endsWith(advice));
  EXPECT_EQ(devices->text().split('\n').back(), lastDevice);
}

// A click leaves nothing selected: the line's menu offers Copy, but not to choose, and the clipboard keeps its text.
TEST_F(StatusLinesCopyTest, WithNothingSelectedTheMenusCopyIsOff) {
  CMainFrame& f = ShownFrame();
  platform::ReportProblem(std::string("a problem: ") + kAdvice);
  auto* problems = f.findChild<QLabel*>("problemNotice");
  ASSERT_NE(problems, nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] { return problems->text().endsWith(kAdvice); }));
  ProcessPendingEvents();
  const std::optional<QPoint> at = label_text::Place(*problems, static_cast<int>(problems->text().size()));
  ASSERT_TRUE(at);
  QTest::mouseClick(problems, Qt::LeftButton, {}, *at);
  ASSERT_FALSE(problems->hasSelectedText());
  QContextMenuEvent request(QContextMenuEvent::Mouse, *at, problems->mapToGlobal(*at));
  QCoreApplication::sendEvent(problems, &request);
  ProcessPendingEvents();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* copy = menu->findChild<QAction*>("edit-copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isEnabled());
  menu->close();
}

// Tab goes round the window's fields and buttons and never stops on the lines, selectable as they are.
TEST_F(StatusLinesCopyTest, TabPassesTheStatusLinesBy) {
  CMainFrame& f = ShownFrame();
  platform::ReportProblem(std::string("a problem: ") + kAdvice);
  platform::ReportDeviceNotice(MatrixFault(1));
  auto* problems = f.findChild<QLabel*>("problemNotice");
  auto* devices = f.findChild<QLabel*>("deviceNotice");
  ASSERT_TRUE(problems && devices);
  ASSERT_TRUE(ProcessEventsUntil([&] { return problems->isVisible() && devices->isVisible(); }));
  QWidget* start = f.findChild<QWidget*>("signalList");
  ASSERT_NE(start, nullptr);
  start->setFocus(Qt::OtherFocusReason);
  ProcessPendingEvents();
  ASSERT_TRUE(start->hasFocus());
  int stops = 0;
  for (QWidget* widget = f.nextInFocusChain(); widget != &f; widget = widget->nextInFocusChain()) ++stops;
  for (int press = 0; press <= stops; ++press) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus, problems) << press;
    EXPECT_NE(focus, devices) << press;
  }
}

}  // namespace status_lines_copy
