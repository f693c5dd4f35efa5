#pragma once
// The waits a test's own thread asks of the system (poll), read back while a SystemWaits lives: when each was
// asked and its time-out, so that a test holds a wait to the deadline it was given without timing it.
#include <chrono>
#include <vector>

namespace test_support {

struct SYSTEM_WAIT {
  std::chrono::steady_clock::time_point asked;
  int timeoutMs = 0;  // negative: none
};

// Notes the polls of the thread that makes it, for as long as it lives; one at a time.
class SystemWaits {
 public:
  SystemWaits();
  ~SystemWaits();
  SystemWaits(const SystemWaits&) = delete;
  SystemWaits& operator=(const SystemWaits&) = delete;
  const std::vector<SYSTEM_WAIT>& Asked() const { return asked_; }

 private:
  std::vector<SYSTEM_WAIT> asked_;
};

}  // namespace test_support
