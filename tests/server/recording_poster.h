#pragma once
// Takes every message posted to it, in order, so that tests can look at what a component posted.
#include <mutex>
#include <vector>

#include "server/msg_poster.h"

class RecordingPoster : public IMsgPoster {
 public:
  void PostMsg(VMSG_PTR& message) override {
    std::lock_guard guard(mutex);
    if (message) taken.push_back(std::move(message));
    ++posts;
  }
  void PostMsgList(VMSG_LIST& messages) override {
    std::lock_guard guard(mutex);
    for (auto& message : messages) {
      if (message) taken.push_back(std::move(message));
    }
    ++posts;
  }
  std::vector<int> Codes() {
    std::lock_guard guard(mutex);
    std::vector<int> codes;
    for (const auto& message : taken) codes.push_back(message->code);
    return codes;
  }

  std::mutex mutex;
  std::vector<VMSG_PTR> taken;
  int posts = 0;  // calls, also of empty lists
};
