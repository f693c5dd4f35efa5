#include "core/my_thread.h"

#include <condition_variable>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "platform/debug_output.h"

namespace {
constexpr std::chrono::milliseconds kPoll{50};
}

struct CMyThread::Control {
  std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;      // stays set: the thread ends
  bool wake = false;      // reset by the thread when it takes it
  bool finished = false;  // the thread no longer uses the object
  std::thread::id thread;  // read only under the start-stop lock

  void Signal(bool Control::*flag) {
    {
      std::lock_guard lock(mutex);
      this->*flag = true;
    }
    changed.notify_all();
  }
};

CMyThread::CMyThread(std::chrono::milliseconds stopTimeout) : stopTimeout_(stopTimeout) {}

CMyThread::~CMyThread() { Finish(); }

void CMyThread::Finish() {
  std::lock_guard serial(startStop_);
  std::vector<std::shared_ptr<Control>> running;
  std::thread thread;
  {
    std::lock_guard lock(lock_);
    running = std::move(abandoned_);
    if (current_) running.push_back(std::move(current_));
    thread = std::move(thread_);
  }
  for (auto& control : running) control->Signal(&Control::stop);
  for (auto& control : running) {
    if (control->thread != std::this_thread::get_id()) WaitFinished(*control, true);  // not from OnEvent
  }
  if (thread.joinable()) {
    if (thread.get_id() == std::this_thread::get_id()) thread.detach();
    else thread.join();
  }
}

void CMyThread::Run(CMyThread* self, std::shared_ptr<Control> control) {
  for (;;) {
    {
      std::unique_lock lock(control->mutex);
      control->changed.wait_for(lock, kPoll, [&] { return control->stop || control->wake; });
      if (control->stop) break;  // stop wins over a wake
      if (!control->wake) continue;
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
  control->wake = std::exchange(pendingWake_, false);
  try {
    thread_ = std::thread(&CMyThread::Run, this, control);
    control->thread = thread_.get_id();
    current_ = control;
  } catch (const std::system_error& e) {
    platform::DebugOutput(std::string("worker thread cannot start: ") + e.what());
  }
}

void CMyThread::Stop() {
  std::lock_guard serial(startStop_);
  StopLocked();
}

void CMyThread::StopLocked() {
  std::shared_ptr<Control> control;
  {
    std::lock_guard lock(lock_);
    control = current_;
  }
  if (!control) return;
  control->Signal(&Control::stop);
  // From the worker itself there is nothing to wait for: the loop ends when OnEvent returns.
  bool self = thread_.get_id() == std::this_thread::get_id();
  bool finished = !self && WaitFinished(*control, false);
  std::thread thread;
  {
    std::lock_guard lock(lock_);
    thread = std::move(thread_);
    current_.reset();
    if (!finished) abandoned_.push_back(control);
  }
  if (finished) {
    thread.join();
    return;
  }
  if (!self) {
    platform::DebugOutput("worker thread did not stop within " + std::to_string(stopTimeout_.count()) +
                          " ms; it is left to end by itself");
  }
  thread.detach();
}

bool CMyThread::WaitFinished(Control& control, bool untilDone) const {
  std::unique_lock lock(control.mutex);
  if (control.changed.wait_for(lock, stopTimeout_, [&] { return control.finished; })) return true;
  if (!untilDone) return false;
  platform::DebugOutput("worker thread still busy; waiting for it before its object goes away");
  control.changed.wait(lock, [&] { return control.finished; });
  return true;
}

bool CMyThread::IsRunning() const {
  std::lock_guard lock(lock_);
  return current_ != nullptr;
}

void CMyThread::Wake() {
  std::shared_ptr<Control> control;
  {
    std::lock_guard lock(lock_);
    control = current_;
    if (!control) {
      pendingWake_ = true;
      return;
    }
  }
  control->Signal(&Control::wake);
}
