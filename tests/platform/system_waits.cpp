#include "system_waits.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

namespace test_support {
namespace {
thread_local std::vector<SYSTEM_WAIT>* noting = nullptr;
}  // namespace

SystemWaits::SystemWaits() { noting = &asked_; }

SystemWaits::~SystemWaits() { noting = nullptr; }

}  // namespace test_support

// Takes the place of the C library's poll in this test program: the program's code calls it, and it waits as
// poll does, through ppoll.
extern "C" int poll(pollfd* fds, nfds_t count, int timeoutMs) {
  if (test_support::noting) test_support::noting->push_back({std::chrono::steady_clock::now(), timeoutMs});
  if (timeoutMs < 0) return ::ppoll(fds, count, nullptr, nullptr);
  const timespec timeout{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  return ::ppoll(fds, count, &timeout, nullptr);
}
