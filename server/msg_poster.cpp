/*
 * Passes both IMsgPoster calls straight to the broadcaster singleton, so messages it refuses while
 * its thread is stopped stay with the caller.
 */
#include "server/msg_poster.h"

#include "server/msg_broadcaster.h"

namespace {
class CBroadcasterPoster final : public IMsgPoster {
 public:
  void PostMsg(VMSG_PTR& message) override { CLORQMsgBroadcaster::Instance().PostMsg(message); }
  void PostMsgList(VMSG_LIST& messages) override { CLORQMsgBroadcaster::Instance().PostMsgList(messages); }
};
}  // namespace

IMsgPoster& BroadcasterPoster() {
  static CBroadcasterPoster poster;
  return poster;
}
