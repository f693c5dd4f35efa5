#pragma once
// Every line the library writes to the debug output while an object of this class lives.
#include <mutex>
#include <string>
#include <string_view>

#include "platform/debug_output.h"
#include "test_support.h"

class DebugLines {
 public:
  DebugLines()
      : previous_(platform::SetDebugSink([this](std::string_view text) {
          std::lock_guard lock(mutex_);
          text_ += text;
        })) {}
  ~DebugLines() { platform::SetDebugSink(previous_); }
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;
  std::size_t Count(const std::string& part) const {
    std::lock_guard lock(mutex_);
    return test_support::Occurrences(text_, part);
  }
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
  platform::DebugSink previous_;
};
