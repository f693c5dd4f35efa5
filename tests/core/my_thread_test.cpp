#include "core/my_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/debug_output.h"

namespace {

using namespace std::chrono_literals;

// A latch the test opens; waiting on an open gate returns at once.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// What the workers did; kept outside the worker objects so that it outlives them.
struct Record {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::thread::id> calls;  // the thread of every OnEvent
  std::vector<std::string> events;
  std::atomic<int> liveThreads{0};  // threads that ran OnEvent and have not ended

  void Add(std::string event = {}) {
    {
      std::lock_guard lock(mutex);
      if (event.empty()) calls.push_back(std::this_thread::get_id());
      else events.push_back(std::move(event));
    }
    changed.notify_all();
  }
  void WaitCalls(std::size_t n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return calls.size() >= n; });
  }
  std::size_t Calls() {
    std::lock_guard lock(mutex);
    return calls.size();
  }
};

// Counts the threads alive: made on a thread's first OnEvent, destroyed when that thread ends. Its
// destructor takes a moment, as thread-local clean-up may, so that a thread reported finished before its
// end shows.
struct ThreadPresence {
  explicit ThreadPresence(std::atomic<int>& count) : count_(count) { ++count_; }
  ~ThreadPresence() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --count_;
  }
  std::atomic<int>& count_;
};

class Worker : public CMyThread {
 public:
  // OnEvent number blockedCall (1-based) waits for gate; a call number throwCall throws.
  Worker(Record& record, Gate* gate = nullptr, std::size_t blockedCall = 0,
         std::chrono::milliseconds stopTimeout = kDefaultStopTimeout, std::size_t throwCall = 0)
      : CMyThread(stopTimeout), record_(record), gate_(gate), blockedCall_(blockedCall), throwCall_(throwCall) {}
  ~Worker() override { Finish(); }
  using CMyThread::Wake;

 protected:
  void OnEvent() override {
    thread_local ThreadPresence presence(record_.liveThreads);
    std::size_t call = ++calls_;
    record_.Add();
    if (call == blockedCall_ && gate_) {
      gate_->Wait();
      record_.Add("left");
    }
    if (call == throwCall_) throw std::runtime_error("broken");
  }

 private:
  Record& record_;
  Gate* gate_;
  std::size_t blockedCall_;
  std::size_t throwCall_;
  std::atomic<std::size_t> calls_{0};
};

class LogCapture {
 public:
  LogCapture() {
    previous_ = platform::SetDebugSink([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~LogCapture() { platform::SetDebugSink(previous_); }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  platform::DebugSink previous_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(MyThread, StartTwiceLeavesOneThreadAndStopEndsIt) {
  Record record;
  Worker worker(record);
  worker.Stop();  // idle: nothing to do
  EXPECT_FALSE(worker.IsRunning());

  worker.Start();
  EXPECT_TRUE(worker.IsRunning());
  worker.Wake();
  record.WaitCalls(1);
  EXPECT_EQ(record.liveThreads, 1);

  worker.Start();  // the first thread has ended by the time Start returns
  EXPECT_EQ(record.liveThreads, 0);
  worker.Wake();
  record.WaitCalls(2);
  EXPECT_EQ(record.liveThreads, 1);

  worker.Stop();
  EXPECT_EQ(record.liveThreads, 0);
  EXPECT_FALSE(worker.IsRunning());

  // a wake while idle is delivered once the thread runs again
  worker.Wake();
  worker.Start();
  record.WaitCalls(3);
  worker.Stop();
  EXPECT_EQ(record.Calls(), 3u);
}

TEST(MyThread, WakesWhileBusyGiveOneMoreCall) {
  Record record;
  Gate gate;
  Worker worker(record, &gate, 1);
  worker.Start();
  worker.Wake();
  record.WaitCalls(1);
  for (int i = 0; i < 5; ++i) worker.Wake();
  gate.Open();
  record.WaitCalls(2);
  worker.Stop();
  EXPECT_EQ(record.Calls(), 2u);
}

TEST(MyThread, StopsFromAnotherThreadWhileTheBodyRuns) {
  LogCapture log;
  Record record;
  Gate gate;
  Worker worker(record, &gate, 1);
  worker.Start();
  worker.Wake();
  record.WaitCalls(1);
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    worker.Stop();
    stopped = true;
  });
  gate.Open();
  stopper.join();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(record.Calls(), 1u);
  EXPECT_EQ(record.events, std::vector<std::string>{"left"});
  EXPECT_TRUE(log.Lines().empty());
}

TEST(MyThread, LetsGoOfAWorkerThatWillNotStopAndOutlivesIt) {
  LogCapture log;
  Record record;
  Gate gate;
  auto worker = std::make_unique<Worker>(record, &gate, 1, 20ms);
  worker->Start();
  worker->Wake();
  record.WaitCalls(1);

  worker->Stop();  // gives up after the time-out; the busy thread is let go, not killed
  EXPECT_FALSE(worker->IsRunning());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("did not stop"), std::string::npos);

  worker->Start();  // a new thread runs meanwhile
  worker->Wake();
  record.WaitCalls(2);
  worker->Stop();
  EXPECT_NE(record.calls[0], record.calls[1]);  // the first thread still lives, so the ids differ

  // the object is destroyed only after the let-go thread has left it
  std::thread destroyer([&] {
    worker.reset();
    record.Add("destroyed");
  });
  std::this_thread::sleep_for(50ms);  // gives a destructor that does not wait the chance to finish first
  gate.Open();
  destroyer.join();
  EXPECT_EQ(record.events, (std::vector<std::string>{"left", "destroyed"}));
  EXPECT_EQ(record.Calls(), 2u);
  // The let-go thread has ended, its thread-local objects included, before the object was gone.
  EXPECT_EQ(record.liveThreads, 0);
}

TEST(MyThread, AThreadStoppedFromItsOwnBodyHasEndedWhenItsObjectIsGone) {
  Record record;
  class SelfStopping : public Worker {
   public:
    using Worker::Worker;

   protected:
    void OnEvent() override {
      Worker::OnEvent();
      Stop();
    }
  };
  {
    SelfStopping worker(record);
    worker.Start();
    worker.Wake();
    record.WaitCalls(1);
  }
  EXPECT_EQ(record.liveThreads, 0);
}

TEST(MyThread, KeepsRunningWhenTheBodyThrowsAndStopsFromInside) {
  LogCapture log;
  Record record;
  Worker worker(record, nullptr, 0, CMyThread::kDefaultStopTimeout, 1);
  worker.Start();
  worker.Wake();
  record.WaitCalls(1);
  worker.Wake();
  record.WaitCalls(2);
  worker.Stop();
  auto lines = log.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("broken"), std::string::npos);
}

}  // namespace
