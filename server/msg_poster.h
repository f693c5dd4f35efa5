#pragma once
// Where a component hands the messages it produces. In the process that is the message broadcaster;
// tests put a recorder in its place.
#include "server/messages.h"

class IMsgPoster {
 public:
  virtual ~IMsgPoster() = default;
  // Takes the message (leaving the pointer empty) when it accepts it; otherwise the caller keeps it.
  virtual void PostMsg(VMSG_PTR& message) = 0;
  // Takes the messages it accepts, leaving null entries; the caller deletes whatever is left.
  virtual void PostMsgList(VMSG_LIST& messages) = 0;
};

// The process's broadcaster (CLORQMsgBroadcaster::Instance()) behind the interface.
IMsgPoster& BroadcasterPoster();
