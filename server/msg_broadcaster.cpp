#include "server/msg_broadcaster.h"

#include <chrono>

#include "server/crash_report.h"

namespace {
constexpr auto kIdleWait = std::chrono::milliseconds(50);
}

CLORQMsgBroadcaster::~CLORQMsgBroadcaster() { Stop(); }

void CLORQMsgBroadcaster::PostMsg(VMSG_PTR& message) {
  if (!message) return;
  {
    std::lock_guard lock(queueLock);
    if (!running) return;
    queue.push_back(std::move(message));
    woken = true;
  }
  wakeEvent.notify_one();
}

void CLORQMsgBroadcaster::PostMsgList(VMSG_LIST& messages) {
  if (messages.empty()) return;
  {
    std::lock_guard lock(queueLock);
    if (!running) return;
    for (auto& message : messages) {
      if (message) queue.push_back(std::move(message));
    }
    woken = true;
  }
  wakeEvent.notify_one();
}

void CLORQMsgBroadcaster::Start() {
  Stop();
  {
    std::lock_guard lock(queueLock);
    stopping = false;
    running = true;
  }
  worker = std::thread([this] { ThreadMain(); });
}

void CLORQMsgBroadcaster::Stop() {
  {
    std::lock_guard lock(queueLock);
    if (!running) return;
    running = false;
    stopping = true;
  }
  wakeEvent.notify_one();
  if (worker.joinable()) worker.join();
  // Messages still queued stay there until the broadcaster is destroyed.
}

bool CLORQMsgBroadcaster::IsRunning() const {
  std::lock_guard lock(queueLock);
  return running;
}

void CLORQMsgBroadcaster::SetMessageSink(IServerMessageSink* newSink) {
  std::lock_guard lock(sinkLock);
  sink = newSink;
}

void CLORQMsgBroadcaster::ThreadMain() {
  crash::EnsureCrashStackForThisThread();
  std::unique_lock lock(queueLock);
  for (;;) {
    wakeEvent.wait_for(lock, kIdleWait, [this] { return stopping || woken; });
    if (stopping) return;
    if (!woken) continue;
    woken = false;
    lock.unlock();
    Run();
    lock.lock();
  }
}

void CLORQMsgBroadcaster::Run() {
  VMSG_LIST batch;
  {
    std::lock_guard lock(queueLock);
    batch.splice(batch.end(), queue);
  }
  std::lock_guard lock(sinkLock);
  for (auto& message : batch) {
    if (sink && message) sink->OnServerMessage(message);
  }
  // batch goes out of scope here: every message the sink did not take is deleted.
}
