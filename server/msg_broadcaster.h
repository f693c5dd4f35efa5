#pragma once
// The message broadcaster: senders on any thread post in-process messages; its own thread hands them, in
// posting order, to the operator window's forwarding step. It accepts messages only while its thread runs
// (between Start and Stop); otherwise the sender keeps (and deletes) them. It is also the notification
// server of the client protocol, which never listens in this system.
#include <mutex>

#include "core/my_thread.h"
#include "core/singleton.h"
#include "server/messages.h"
#include "server/net_server.h"

class CLORQMsgBroadcaster : public CSingleton<CLORQMsgBroadcaster>, public CNetServer, public CMyThread {
 public:
  // Stop() is the thread's; the notification server stops through CNetServer::Stop.
  using CMyThread::Stop;
  CLORQMsgBroadcaster() = default;  // the process uses Instance(); tests build their own
  // Messages still queued (posted before a stop) are deleted.
  ~CLORQMsgBroadcaster() override;

  // Takes the message (message becomes empty) while running; otherwise leaves it with the caller.
  void PostMsg(VMSG_PTR& message);
  // Takes every message of the list, in order, leaving null entries, while running; otherwise leaves the
  // list as it was. An empty list does not wake the thread.
  void PostMsgList(VMSG_LIST& messages);

  // The forwarding step of the operator window; null removes it. Removing waits for a delivery in progress,
  // so the sink may be destroyed afterwards.
  void SetMessageSink(IServerMessageSink* sink);

 protected:
  // Moves the whole queue out and hands it on; what the sink does not take is deleted.
  void OnEvent() override;

 private:
  std::mutex queueLock;
  VMSG_LIST queue;

  std::mutex sinkLock;
  IServerMessageSink* sink = nullptr;  // guarded by sinkLock
};
