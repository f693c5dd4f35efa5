/*
 * Runs OnEvent on a worker thread whenever a wake is pending. Each started thread shares a Control
 * block with the object; Wake and Stop set flags there, and Run answers with finished when it
 * leaves its loop. Start and Stop are serialized by startStop_, which is taken before lock_ where
 * both are needed. Threads that cannot be joined at once move to abandoned_, and Finish collects
 * them.
 */
#include "core/my_thread.h"

#include <condition_variable>
#include <exception>
#include <string>
#include <utility>

#include "platform/debug_output.h"
#include "platform/thread_start.h"

namespace {
constexpr std::chrono::milliseconds kPoll{50};
}

struct CMyThread::Control {
  std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;      // stays set: the thread ends
  bool wake = false;      // reset by the thread when it takes it
  bool finished = false;  // the thread has left its loop (it may still be ending)

  void Signal(bool Control::*flag) {
    {
      // Set under the mutex, so a waiter cannot miss the change between testing its condition and
      // going to sleep.
      std::lock_guard lock(mutex);
      this->*flag = true;
    }
    changed.notify_all();
  }
};

CMyThread::CMyThread(std::chrono::milliseconds stopTimeout) : stopTimeout_(stopTimeout) {}

CMyThread::~CMyThread() { Finish(); }

void CMyThread::Finish() {
  // The threads are moved out and both locks released before any waiting, so an OnEvent still
  // running can call Wake or IsRunning without blocking.
  std::vector<Started> all;
  {
    std::lock_guard serial(startStop_);
    std::lock_guard lock(lock_);
    all = std::move(abandoned_);
    abandoned_.clear();
    if (current_) all.push_back({std::move(current_), std::move(thread_)});
  }
  // All are signalled before the first wait, so they wind down side by side and not one after
  // another.
  for (auto& started : all) started.control->Signal(&Control::stop);
  for (auto& started : all) {
    if (started.thread.get_id() == std::this_thread::get_id()) {
      started.thread.detach();  // called from OnEvent: the loop ends when it returns
      continue;
    }
    if (!WaitFinished(*started.control)) {
      platform::DebugOutput("worker thread still busy; waiting for it before its object goes away");
    }
    started.thread.join();
  }
}

void CMyThread::Run(CMyThread* self, std::shared_ptr<Control> control) {
  for (;;) {
    {
      std::unique_lock lock(control->mutex);
      control->changed.wait_for(lock, kPoll, [&] { return control->stop || control->wake; });
      if (control->stop) break;  // stop wins over a wake
      if (!control->wake) continue;
      // Cleared before OnEvent runs: three wakes before this point give one call, and a wake
      // during that call gives another.
      control->wake = false;
    }
    try {
      self->OnEvent();
    } catch (const std::exception& e) {
      platform::DebugOutput(std::string("worker thread: OnEvent failed: ") + e.what());
    } catch (...) {
      platform::DebugOutput("worker thread: OnEvent failed");
    }
  }
  control->Signal(&Control::finished);
}

void CMyThread::Start() {
  std::lock_guard serial(startStop_);
  StopLocked();
  auto control = std::make_shared<Control>();
  std::lock_guard lock(lock_);
  // A wake kept from the idle time is set before the thread exists, so its first wait returns at
  // once.
  control->wake = std::exchange(pendingWake_, false);
  // lock_ is still held, so a Wake from the new thread waits until current_ is set.
  if (platform::StartThread(thread_, [this, control] { Run(this, control); }, platform::WORDS{"a worker thread", "工作线程"})) current_ = control;
}

void CMyThread::Stop() {
  if (StopFromOwnThread()) return;
  std::lock_guard serial(startStop_);
  StopLocked();
}

bool CMyThread::StopFromOwnThread() {
  std::shared_ptr<Control> control;
  {
    std::lock_guard lock(lock_);
    if (!current_ || thread_.get_id() != std::this_thread::get_id()) return false;
    control = current_;
    // Kept joinable, not detached, so that Finish can still wait for it.
    abandoned_.push_back({std::move(current_), std::move(thread_)});
    current_.reset();
  }
  control->Signal(&Control::stop);
  return true;
}

void CMyThread::StopLocked() {
  if (StopFromOwnThread()) return;
  Started started;
  {
    std::lock_guard lock(lock_);
    if (!current_) return;
    started = {std::move(current_), std::move(thread_)};
    current_.reset();
  }
  started.control->Signal(&Control::stop);
  if (WaitFinished(*started.control)) {
    started.thread.join();
    return;
  }
  platform::DebugOutput("worker thread did not stop within " + std::to_string(stopTimeout_.count()) +
                        " ms; it is left to end by itself");
  // Locked again because lock_ was free during the wait, which can last the full time-out.
  std::lock_guard lock(lock_);
  abandoned_.push_back(std::move(started));
}

bool CMyThread::WaitFinished(Control& control) const {
  std::unique_lock lock(control.mutex);
  // The condition is tested before sleeping, so a thread that finished earlier is noticed
  // immediately.
  return control.changed.wait_for(lock, stopTimeout_, [&] { return control.finished; });
}

bool CMyThread::IsRunning() const {
  std::lock_guard lock(lock_);
  return current_ != nullptr;
}

void CMyThread::Wake() {
  std::shared_ptr<Control> control;
  {
    std::lock_guard lock(lock_);
    // The copy keeps the Control alive after lock_ is released, even if a Stop drops current_
    // meanwhile.
    control = current_;
    if (!control) {
      pendingWake_ = true;
      return;
    }
  }
  control->Signal(&Control::wake);
}
