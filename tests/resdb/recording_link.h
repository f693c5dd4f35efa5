#pragma once
// A client-platform link for tests: records every notice it is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resdb/notice_link.h"

class RecordingLink : public IResNoticeLink {
 public:
  bool IsNormal() override {
    ++stateQueries;
    return up;
  }
  void SendData(const char* kind, const std::string& text) override {
    EXPECT_STREQ(kind, "RES_DATA");
    texts.push_back(text);
  }

  bool up = true;
  int stateQueries = 0;
  std::vector<std::string> texts;
};
