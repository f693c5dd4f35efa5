#pragma once
// Base of components that own one worker thread woken by events: Wake() makes the thread call OnEvent();
// several wakes before it gets to run yield one call, so OnEvent drains all queued work each time.
//
// Stop() asks the thread to end and waits up to the stop time-out. A thread that is still busy then is
// reported on the debug output and let go: it ends on its own when its OnEvent returns. Such a thread
// still uses the object, so destruction waits for it: derived classes call Finish() first in their own
// destructor, before their members go away. A thread counts as finished only once it has ended, its
// thread-local objects destroyed: it is joined, never merely flagged.
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CMyThread {
 public:
  static constexpr std::chrono::milliseconds kDefaultStopTimeout{60000};

  explicit CMyThread(std::chrono::milliseconds stopTimeout = kDefaultStopTimeout);
  virtual ~CMyThread();
  CMyThread(const CMyThread&) = delete;
  CMyThread& operator=(const CMyThread&) = delete;

  // Stops a running thread first, so at most one runs. A failure to start is reported on the debug output
  // and leaves the object idle.
  void Start();
  // Safe from any thread, also from OnEvent itself (which then ends the loop once it returns).
  void Stop();
  bool IsRunning() const;

 protected:
  virtual void OnEvent() = 0;
  // Stops the thread and waits, without a time limit, until every thread of the object has ended (threads
  // let go by Stop included); from one of those threads itself, that thread is left to end on its own.
  void Finish();
  // Safe from any thread. A wake while idle is kept for the next Start.
  void Wake();

 private:
  struct Control;  // the events of one started thread, shared with it
  struct Started {
    std::shared_ptr<Control> control;
    std::thread thread;
  };
  static void Run(CMyThread* self, std::shared_ptr<Control> control);
  void StopLocked();
  // Stops the running thread when the caller is that thread: it cannot wait for itself, so it is let go.
  bool StopFromOwnThread();
  // Whether the thread of control leaves its loop within the stop time-out.
  bool WaitFinished(Control& control) const;

  const std::chrono::milliseconds stopTimeout_;
  std::mutex startStop_;  // one Start or Stop at a time; never held by a thread waiting for itself
  mutable std::mutex lock_;  // guards the members below
  std::shared_ptr<Control> current_;
  std::thread thread_;
  bool pendingWake_ = false;
  std::vector<Started> abandoned_;  // threads let go by Stop, possibly still running, joined by Finish
};
