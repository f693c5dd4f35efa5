/*
 * Checks delivery order, ownership and shutdown of CLORQMsgBroadcaster. Tests post messages that
 * count their living instances; the broadcaster's thread hands them to a recording sink, which
 * moves out those that have a forward target and leaves the rest with the caller. The global count
 * then shows whether untaken messages were released. Tests wait on the sink before they read its
 * fields, because delivery runs on another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "server/msg_broadcaster.h"

namespace {

// Atomic because messages are made on sender threads and may be destroyed on the broadcaster's
// thread.
std::atomic<int> g_alive{0};

// A message that counts its instances, so that leaks and double deletes show.
template <typename Base>
struct Counted : Base {
  Counted(std::int32_t c, int s = 0, int t = 0) : sender(s), seq(t) {
    this->code = c;
    ++g_alive;
  }
  // Overrides a virtual destructor, so deletion through a VMSG_PTR also lowers the count.
  ~Counted() override { --g_alive; }
  int sender, seq;
};

template <typename Base = VMSG>
VMSG_PTR Make(std::int32_t code, int sender = 0, int seq = 0) {
  return std::make_unique<Counted<Base>>(code, sender, seq);
}

// Takes the messages the operator window forwards, notes where they arrived and deletes them.
class RecordingSink : public IServerMessageSink {
 public:
  // Runs on the broadcaster's thread. Every message is counted in seen before its target is
  // checked, so WaitFor also covers those the sink does not take. Returning without a move leaves
  // ownership with the caller, which has to release the message.
  void OnServerMessage(VMSG_PTR& message) override {
    std::lock_guard lock(mutex);
    ++seen;
    threads.insert(std::this_thread::get_id());
    if (ForwardTargetOf(*message) == ServerMessageTarget::kNone) {
      changed.notify_all();
      return;
    }
    auto* counted = dynamic_cast<Counted<MSG_RESOURCE>*>(message.get());
    if (counted) order[counted->sender].push_back(counted->seq);
    taken.push_back(std::move(message));
    changed.notify_all();
  }
  // Waits until n messages arrived (bounded, so that a fault fails instead of hanging).
  bool WaitFor(int n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return seen >= n; });
  }

  std::mutex mutex;
  std::condition_variable changed;
  int seen = 0;
  std::set<std::thread::id> threads;
  std::map<int, std::vector<int>> order;
  VMSG_LIST taken;
};

// The sink is declared before the broadcaster and so is destroyed after it, which keeps the
// registered pointer valid for the broadcaster's lifetime.
class MsgBroadcasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_alive = 0;
    broadcaster.SetMessageSink(&sink);
  }
  void TearDown() override {
    // Stopping comes first, so that no delivery is under way when the sink is detached.
    broadcaster.Stop();
    broadcaster.SetMessageSink(nullptr);
  }
  RecordingSink sink;
  CLORQMsgBroadcaster broadcaster;
};

TEST_F(MsgBroadcasterTest, MessagesFromSeveralThreadsArriveInEachSendersOrderOnTheBroadcasterThread) {
  broadcaster.Start();
  constexpr int kSenders = 4, kPerSender = 200;
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      // Each sender alternates between the two ways of posting: even numbers go singly, odd ones
      // in a list. With i = 4, message 4 goes through PostMsg and message 5 through PostMsgList,
      // so the expected run 0 to 199 holds only if both share one queue order.
      for (int i = 0; i < kPerSender; i += 2) {
        VMSG_PTR single = Make<MSG_RESOURCE>(msgcode::MESSAGE_ADD_RESOURCE, s, i);
        broadcaster.PostMsg(single);
        EXPECT_FALSE(single);
        VMSG_LIST list;
        list.push_back(Make<MSG_RESOURCE>(msgcode::MESSAGE_MODIFY_RESOURCE, s, i + 1));
        broadcaster.PostMsgList(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_FALSE(list.front()) << "the list keeps a null entry";
      }
    });
  }
  for (auto& t : senders) t.join();
  // Joining the senders proves that everything was posted, not that it was delivered; 4 * 200 =
  // 800 arrivals are awaited before the sink is read.
  ASSERT_TRUE(sink.WaitFor(kSenders * kPerSender));
  std::vector<int> expected(kPerSender);
  for (int i = 0; i < kPerSender; ++i) expected[i] = i;
  for (int s = 0; s < kSenders; ++s) EXPECT_EQ(sink.order[s], expected) << "sender " << s;
  ASSERT_EQ(sink.threads.size(), 1u);
  EXPECT_NE(*sink.threads.begin(), std::this_thread::get_id());
  // The sink owns the 800 messages it took, so after this the count reaches zero unless something
  // leaked.
  sink.taken.clear();
  EXPECT_EQ(g_alive, 0);
}

TEST_F(MsgBroadcasterTest, MessagesTheWindowDoesNotTakeAreReleased) {
  broadcaster.Start();
  VMSG_LIST list;
  list.push_back(Make(msgcode::MESSAGE_DEVICE_WARN));
  list.push_back(Make(msgcode::MESSAGE_OPEN_WINDOW));  // not of its code's class
  list.push_back(Make(msgcode::MESSAGE_USER_LOGOUT));
  list.push_back(Make<MSG_RESOURCE>(msgcode::MESSAGE_ADD_RESOURCE));
  broadcaster.PostMsgList(list);
  ASSERT_TRUE(sink.WaitFor(4));
  // WaitFor returns as soon as the fourth message is counted, possibly before the broadcaster has
  // finished with it. Stopping first makes the instance count stable.
  broadcaster.Stop();
  EXPECT_EQ(sink.taken.size(), 1u);
  EXPECT_EQ(g_alive, 1) << "only the message the window took is still alive";
  sink.taken.clear();
  EXPECT_EQ(g_alive, 0);
}

TEST_F(MsgBroadcasterTest, WhileStoppedPostsLeaveOwnershipWithTheCaller) {
  // Covers both stopped states: never started, and started then stopped.
  for (bool startedBefore : {false, true}) {
    SCOPED_TRACE(startedBefore);
    if (startedBefore) {
      broadcaster.Start();
      broadcaster.Stop();
    }
    VMSG_PTR single = Make<MSG_RESOURCE>(msgcode::MESSAGE_ADD_RESOURCE);
    broadcaster.PostMsg(single);
    EXPECT_TRUE(single);
    VMSG_LIST list;
    list.push_back(Make<MSG_RESOURCE>(msgcode::MESSAGE_ADD_RESOURCE));
    list.push_back(Make<MSG_RESOURCE>(msgcode::MESSAGE_DELETE_RESOURCE));
    broadcaster.PostMsgList(list);
    EXPECT_TRUE(list.front() && list.back());
    // One single message and two in the list are all still the caller's.
    EXPECT_EQ(g_alive, 3);
    single.reset();
    list.clear();
    EXPECT_EQ(g_alive, 0);
  }
  EXPECT_EQ(sink.seen, 0);
}

TEST_F(MsgBroadcasterTest, EmptyInputsAndRestartsAreHarmless) {
  broadcaster.Start();
  broadcaster.Start();  // restarts: one thread
  VMSG_LIST empty;
  broadcaster.PostMsgList(empty);
  VMSG_PTR none;
  broadcaster.PostMsg(none);
  VMSG_LIST holes;
  // A null entry is skipped without reaching the sink, so this list of two raises seen by one.
  holes.push_back(nullptr);
  holes.push_back(Make<MSG_RESOURCE>(msgcode::MESSAGE_ADD_RESOURCE));
  broadcaster.PostMsgList(holes);
  ASSERT_TRUE(sink.WaitFor(1));
  broadcaster.Stop();
  broadcaster.Stop();
  EXPECT_EQ(sink.seen, 1);
}

TEST(MsgBroadcasterLifetime, MessagesQueuedAtStopAreDeletedWithTheBroadcaster) {
  // There is no fixture here to reset the count left by an earlier test.
  g_alive = 0;
  {
    CLORQMsgBroadcaster broadcaster;  // no sink: every delivery is dropped
    broadcaster.Start();
    for (int i = 0; i < 50; ++i) {
      VMSG_PTR m = Make<MSG_RESOURCE>(msgcode::MESSAGE_ADD_RESOURCE);
      broadcaster.PostMsg(m);
    }
    // Some of the 50 messages may still be queued now; the count is read after the inner scope
    // ends, so the destructor has to release those.
    broadcaster.Stop();
  }
  EXPECT_EQ(g_alive, 0);
}

}  // namespace
