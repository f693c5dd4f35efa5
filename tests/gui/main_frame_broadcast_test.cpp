/*
 * Drives CMainFrame through its message entry and checks what arrives, on which thread, and when
 * the shut-down callback runs. Messages go from sender threads through the broadcaster to the
 * frame, which handles them in its own event loop. A shared atomic count of live test messages
 * shows whether each one is released, even if no window handles it or the window goes first. The
 * tests create broadcaster and fakes before the frame, so the frame is destroyed before the things
 * it points to.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QSplitter>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "gui/main_frame.h"
#include "gui/wall_view.h"
#include "gui/resource_images.h"
#include "gui_fixtures.h"
#include "platform/problem_report.h"
#include "server/msg_broadcaster.h"

namespace {

using gui_test::App;

// The services of a frame that nothing but messages reach.
struct BroadcastFrameServices {
  // Members are initialised in declaration order, so this one has to stay above images.
  QApplication& application = gui_test::App();  // before any picture is made
  gui_test::FakeWalls walls;
  gui_test::FakeResources resources;
  gui_test::FakeUnits units;
  gui_test::FakeNotifier notifier;
  gui_test::FakeSleeper sleeper;
  CResourceImageList images;
  MAIN_FRAME_SERVICES Services() {
    MAIN_FRAME_SERVICES services;
    // The frame gets pointers into this object, which must therefore outlive it.
    services.views = {&walls, &resources, &units, &notifier, &images, "chs", {}};
    services.sleeper = &sleeper;
    return services;
  }
};

// Atomic because messages are made on the sender threads and may be destroyed on others.
std::atomic<int> g_aliveMessages{0};

struct CountedResource : MSG_RESOURCE {
  CountedResource(std::int32_t c, int s, int q) : sender(s), seq(q) {
    code = c;
    ++g_aliveMessages;
  }
  ~CountedResource() override { --g_aliveMessages; }
  int sender, seq;
};

// Not a resource message, so it serves as the kind that the frame passes over.
struct CountedWarning : VMSG {
  CountedWarning() {
    code = msgcode::MESSAGE_DEVICE_WARN;
    ++g_aliveMessages;
  }
  ~CountedWarning() override { --g_aliveMessages; }
};

// Notes the resource messages it receives and on which thread.
class RecordingFrame : public CMainFrame {
 public:
  using CMainFrame::CMainFrame;
  // Sequence numbers by sender, in order of arrival.
  std::map<int, std::vector<int>> order;
  std::vector<std::thread::id> threads;
  int received = 0;

 protected:
  // Replaces the base handling, so no view reacts. The message is owned here and released on
  // return.
  void OnResourceMessage(VMSG_PTR message) override {
    ++received;
    threads.push_back(std::this_thread::get_id());
    if (auto* counted = dynamic_cast<CountedResource*>(message.get())) order[counted->sender].push_back(counted->seq);
  }
};

using gui_test::ProcessEventsUntil;

TEST(MainFrameBroadcast, ServerMessagesFromSeveralThreadsReachTheWindowInOrderOnItsThread) {
  App();
  g_aliveMessages = 0;
  CLORQMsgBroadcaster broadcaster;
  BroadcastFrameServices fakes;
  int shutDowns = 0;
  {
    RecordingFrame frame(fakes.Services(), broadcaster, [&] {
      ++shutDowns;
      // Ends the broadcaster's thread while the frame is still being taken down, so nothing is
      // delivered to a dead window.
      broadcaster.Stop();
    });
    broadcaster.Start();
    constexpr int kSenders = 3, kPerSender = 100;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
      // s is copied because the loop changes it; the rest may be captured by reference since the
      // threads are joined within this block.
      senders.emplace_back([&, s] {
        for (int i = 0; i < kPerSender; ++i) {
          VMSG_LIST list;
          list.push_back(std::make_unique<CountedResource>(msgcode::MESSAGE_ADD_RESOURCE, s, i));
          list.push_back(std::make_unique<CountedWarning>());  // no window handles it
          broadcaster.PostMsgList(list);
        }
      });
    }
    // All posting ends before the event loop runs, so the test would hang if posting waited for
    // the window.
    for (auto& t : senders) t.join();
    // 3 senders with 100 messages each make 300; the warnings are not counted.
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame.received == kSenders * kPerSender; }));
    std::vector<int> expected(kPerSender);
    for (int i = 0; i < kPerSender; ++i) expected[i] = i;
    // Order is promised within one sender only; the senders may interleave freely.
    for (int s = 0; s < kSenders; ++s) EXPECT_EQ(frame.order[s], expected);
    for (auto id : frame.threads) ASSERT_EQ(id, std::this_thread::get_id());
  }
  EXPECT_EQ(shutDowns, 1) << "destroying the window runs the shut-down once";
  // The broadcaster's thread has ended: the messages it kept are gone too.
  EXPECT_EQ(g_aliveMessages, 0) << "handled and unhandled messages are all released";
}

TEST(MainFrameBroadcast, CloseRunsTheShutDownOnceWhileTheWidgetsStillExist) {
  App();
  CLORQMsgBroadcaster broadcaster;
  BroadcastFrameServices fakes;
  std::vector<std::string> journal;
  {
    CMainFrame frame(fakes.Services(), broadcaster, [&] {
      // The splitter can be found only while the frame's children exist, which tells the two cases
      // apart.
      journal.push_back(frame.findChild<QSplitter*>("verticalSplitter") ? "shut down, widgets alive"
                                                                         : "shut down, widgets gone");
    });
    QObject::connect(frame.WallView(), &QObject::destroyed, [&] { journal.push_back("widget destroyed"); });
    frame.show();
    frame.close();
    // close() alone must have run the callback. The second check, after the block, shows that
    // destruction does not run it again.
    EXPECT_EQ(journal, std::vector<std::string>{"shut down, widgets alive"});
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"shut down, widgets alive", "widget destroyed"}));
}

TEST(MainFrameBroadcast, MessagesStillQueuedForAClosedWindowAreReleased) {
  App();
  g_aliveMessages = 0;
  CLORQMsgBroadcaster broadcaster;
  BroadcastFrameServices fakes;
  {
    // The broadcaster is never started here; the test plays its thread by calling the frame
    // directly.
    RecordingFrame frame(fakes.Services(), broadcaster, [] {});
    VMSG_PTR message = std::make_unique<CountedResource>(msgcode::MESSAGE_MODIFY_RESOURCE, 0, 0);
    frame.OnServerMessage(message);  // as the broadcaster's thread would
    // The frame has taken ownership, yet the count of 1 shows the message still waiting in the
    // queue.
    EXPECT_FALSE(message);
    EXPECT_EQ(g_aliveMessages, 1);
  }  // destroyed before its event loop delivered the message
  EXPECT_EQ(g_aliveMessages, 0);
}

TEST(MainFrameBroadcast, ReportedProblemsShowInANoticeThatBlocksNothing) {
  App();
  CLORQMsgBroadcaster broadcaster;
  // Reported with no window to show it, so it must be kept until the frame exists.
  platform::ReportProblem("Resource.db cannot be opened: file is not a database");  // before the window
  BroadcastFrameServices fakes;
  CMainFrame frame(fakes.Services(), broadcaster, [] {});
  auto* notice = frame.findChild<QLabel*>("problemNotice");
  ASSERT_NE(notice, nullptr);
  std::thread other([] { platform::ReportProblem("the option file cannot be used"); });
  other.join();
  // The second report comes from another thread and reaches the label through the event loop. It
  // must be added to the first text, not replace it.
  ASSERT_TRUE(ProcessEventsUntil([&] { return notice->text().contains("the option file cannot be used"); }));
  EXPECT_TRUE(notice->text().contains("Resource.db cannot be opened: file is not a database")) << notice->text().toStdString();
  EXPECT_FALSE(notice->isHidden());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
