#pragma once
// The message broadcaster: senders on any thread post in-process messages; its own thread hands them, in
// posting order, to the operator window's forwarding step. It accepts messages only while its thread runs;
// otherwise the sender keeps (and deletes) them.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/singleton.h"
#include "server/messages.h"

class CLORQMsgBroadcaster : public CSingleton<CLORQMsgBroadcaster> {
 public:
  CLORQMsgBroadcaster() = default;  // the process uses Instance(); tests build their own
  ~CLORQMsgBroadcaster() override;

  // Takes the message (message becomes empty) while running; otherwise leaves it with the caller.
  void PostMsg(VMSG_PTR& message);
  // Takes every message of the list, in order, leaving null entries, while running; otherwise leaves the
  // list as it was. An empty list does not wake the thread.
  void PostMsgList(VMSG_LIST& messages);

  // Starts the thread (a running one is stopped first) and stops it; both from one controlling thread.
  void Start();
  void Stop();
  bool IsRunning() const;

  // The forwarding step of the operator window; null removes it. Removing waits for a delivery in progress,
  // so the sink may be destroyed afterwards.
  void SetMessageSink(IServerMessageSink* sink);

 private:
  void ThreadMain();
  // Moves the whole queue out and hands it on; what the sink does not take is deleted.
  void Run();

  mutable std::mutex queueLock;
  VMSG_LIST queue;
  bool running = false;  // guarded by queueLock
  bool woken = false;    // guarded by queueLock
  bool stopping = false; // guarded by queueLock
  std::condition_variable wakeEvent;
  std::thread worker;

  std::mutex sinkLock;
  IServerMessageSink* sink = nullptr;  // guarded by sinkLock
};
