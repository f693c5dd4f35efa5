#pragma once
#include "server/msg_poster.h"

// A poster for managers whose messages a test does not look at.
class DiscardPoster : public IMsgPoster {
 public:
  void PostMsg(VMSG_PTR&) override {}
  void PostMsgList(VMSG_LIST&) override {}
};
