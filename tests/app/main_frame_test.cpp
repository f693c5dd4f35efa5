/*
 * Checks the main window together with a real message broadcaster and the problem report. Messages
 * posted on other threads have to arrive on the thread that runs the event loop, in each sender's
 * order, and be freed whether or not a window handled them. The counted message types raise and
 * lower one shared counter, which a test zeroes at its start and reads again once the window's
 * scope has ended. Deliveries run only while a test pumps the event loop, so a test can also leave
 * a message queued on purpose.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "app/main_frame.h"
#include "platform/problem_report.h"
#include "server/msg_broadcaster.h"

namespace {

// Qt allows one application object per process, so the tests share this one, made on the first
// call. The argument variables are static too, because QApplication keeps referring to them as
// long as it lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// Atomic because messages are created on the sender threads while others are being destroyed
// elsewhere.
std::atomic<int> g_alive{0};

struct CountedResource : MSG_RESOURCE {
  CountedResource(std::int32_t c, int s, int q) : sender(s), seq(q) {
    code = c;
    ++g_alive;
  }
  ~CountedResource() override { --g_alive; }
  int sender, seq;
};

struct CountedWarning : VMSG {
  CountedWarning() {
    code = msgcode::MESSAGE_DEVICE_WARN;
    ++g_alive;
  }
  ~CountedWarning() override { --g_alive; }
};

// Notes the resource messages it receives and on which thread.
class RecordingFrame : public CMainFrame {
 public:
  using CMainFrame::CMainFrame;
  std::map<int, std::vector<int>> order;
  std::vector<std::thread::id> threads;
  int received = 0;

 protected:
  void OnResourceMessage(VMSG_PTR message) override {
    ++received;
    threads.push_back(std::this_thread::get_id());
    // The total above counts each resource message, while the per-sender lists take only those
    // that carry a sender and a sequence number.
    if (auto* counted = dynamic_cast<CountedResource*>(message.get())) order[counted->sender].push_back(counted->seq);
  }
};

// Runs the window's event loop until done() or a generous bound, so that a fault fails instead of hanging.
template <typename Done>
bool ProcessEventsUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // The 20 ms limit ends a long round of events, so that the condition and the deadline are
    // looked at again.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TEST(MainFrame, ServerMessagesFromSeveralThreadsReachTheWindowInOrderOnItsThread) {
  App();
  g_alive = 0;
  CLORQMsgBroadcaster broadcaster;
  int shutDowns = 0;
  {
    // The window is declared after the broadcaster and the counter, so both still exist when its
    // destructor runs this callback.
    RecordingFrame frame(broadcaster, [&] {
      ++shutDowns;
      broadcaster.Stop();
    });
    broadcaster.Start();
    constexpr int kSenders = 3, kPerSender = 100;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
      // The sender number is captured by value because the loop changes it; the rest may be
      // references, since the threads are joined before those variables end.
      senders.emplace_back([&, s] {
        for (int i = 0; i < kPerSender; ++i) {
          VMSG_LIST list;
          list.push_back(std::make_unique<CountedResource>(msgcode::MESSAGE_ADD_RESOURCE, s, i));
          list.push_back(std::make_unique<CountedWarning>());  // no window handles it
          broadcaster.PostMsgList(list);
        }
      });
    }
    // The senders finish before this thread pumps events, so posting must not wait for the window
    // to handle anything.
    for (auto& t : senders) t.join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame.received == kSenders * kPerSender; }));
    std::vector<int> expected(kPerSender);
    for (int i = 0; i < kPerSender; ++i) expected[i] = i;
    // Order is checked within each sender only; how the three senders interleave is left open.
    for (int s = 0; s < kSenders; ++s) EXPECT_EQ(frame.order[s], expected);
    for (auto id : frame.threads) ASSERT_EQ(id, std::this_thread::get_id());
  }
  EXPECT_EQ(shutDowns, 1) << "destroying the window runs the shut-down once";
  // The broadcaster's thread has ended: the messages it kept are gone too.
  EXPECT_EQ(g_alive, 0) << "handled and unhandled messages are all released";
}

TEST(MainFrame, CloseRunsTheShutDownOnceWhileTheWidgetsStillExist) {
  App();
  CLORQMsgBroadcaster broadcaster;
  std::vector<std::string> journal;
  {
    CMainFrame frame(broadcaster, [&] {
      journal.push_back(frame.centralWidget() ? "shut down, widgets alive" : "shut down, widgets gone");
    });
    auto* label = new QLabel("wall");
    frame.setCentralWidget(label);
    QObject::connect(label, &QObject::destroyed, [&] { journal.push_back("widget destroyed"); });
    frame.show();
    frame.close();
    // Closing alone must have run the callback; the later destruction may add the widget's entry
    // but no second shut-down.
    EXPECT_EQ(journal, std::vector<std::string>{"shut down, widgets alive"});
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"shut down, widgets alive", "widget destroyed"}));
}

TEST(MainFrame, MessagesStillQueuedForAClosedWindowAreReleased) {
  App();
  g_alive = 0;
  CLORQMsgBroadcaster broadcaster;
  {
    RecordingFrame frame(broadcaster, [] {});
    VMSG_PTR message = std::make_unique<CountedResource>(msgcode::MESSAGE_MODIFY_RESOURCE, 0, 0);
    // The call takes the message out of the pointer, and with no event loop running it stays
    // queued, which the count of 1 shows.
    frame.OnServerMessage(message);  // as the broadcaster's thread would
    EXPECT_FALSE(message);
    EXPECT_EQ(g_alive, 1);
  }  // destroyed before its event loop delivered the message
  EXPECT_EQ(g_alive, 0);
}

TEST(MainFrame, ReportedProblemsShowInANoticeThatBlocksNothing) {
  App();
  CLORQMsgBroadcaster broadcaster;
  platform::ReportProblem("Resource.db cannot be opened: file is not a database");  // before the window
  CMainFrame frame(broadcaster, [] {});
  auto* notice = frame.findChild<QLabel*>("problemNotice");
  ASSERT_NE(notice, nullptr);
  std::thread other([] { platform::ReportProblem("the option file cannot be used"); });
  other.join();
  // The second report comes from another thread, so its text is awaited while events are pumped;
  // the first, made before the window existed, must still be there afterwards.
  ASSERT_TRUE(ProcessEventsUntil([&] { return notice->text().contains("the option file cannot be used"); }));
  EXPECT_TRUE(notice->text().contains("Resource.db cannot be opened: file is not a database")) << notice->text().toStdString();
  EXPECT_FALSE(notice->isHidden());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
