/*
 * Collects posted messages under queueLock and delivers them in batches under sinkLock. OnEvent
 * releases the first lock before taking the second, so a sink may post new messages while it
 * handles one.
 */
#include "server/msg_broadcaster.h"

#include "server/crash_report.h"

CLORQMsgBroadcaster::~CLORQMsgBroadcaster() { Finish(); }

void CLORQMsgBroadcaster::PostMsg(VMSG_PTR& message) {
  if (!message || !IsRunning()) return;
  {
    std::lock_guard lock(queueLock);
    queue.push_back(std::move(message));
  }
  Wake();
}

void CLORQMsgBroadcaster::PostMsgList(VMSG_LIST& messages) {
  if (messages.empty() || !IsRunning()) return;
  {
    std::lock_guard lock(queueLock);
    for (auto& message : messages) {
      if (message) queue.push_back(std::move(message));
    }
  }
  Wake();
}

void CLORQMsgBroadcaster::SetMessageSink(IServerMessageSink* newSink) {
  std::lock_guard lock(sinkLock);
  sink = newSink;
}

void CLORQMsgBroadcaster::OnEvent() {
  crash::EnsureCrashStackForThisThread();
  VMSG_LIST batch;
  {
    std::lock_guard lock(queueLock);
    // Empties the queue in one step, so senders never wait for a delivery.
    batch.splice(batch.end(), queue);
  }
  // Held for the whole batch: a sink calling SetMessageSink from OnServerMessage would deadlock.
  std::lock_guard lock(sinkLock);
  for (auto& message : batch) {
    if (sink && message) sink->OnServerMessage(message);
  }
  // batch goes out of scope after the lock: every message the sink did not take is deleted.
}
