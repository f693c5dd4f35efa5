// The stop's timing (timed_end.h) holds a stop to what the process did itself: one that outlasts the bound by
// its own doing fails it however busy the machine is, on whichever of its threads the time goes, and a prompt
// one passes it on a machine kept busy.
#include "timed_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Keeps every processor busy while it lives, with two spinning stubs for each.
class BusyMachine {
 public:
  explicit BusyMachine(const fs::path& folder) {
    for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i) {
      pids_.push_back(zemb_process::Spawn({ZEMB_STOPPING_STUB, "busy", "0"}, zemb_process::EnvironmentWith({}),
                                          folder / "busy.txt"));
    }
  }
  BusyMachine(const BusyMachine&) = delete;
  BusyMachine& operator=(const BusyMachine&) = delete;
  ~BusyMachine() {
    for (const pid_t pid : pids_) {
      if (pid <= 0) continue;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

 private:
  std::vector<pid_t> pids_;
};

TEST(TimedEnd, AStopLongerThanTheBoundByItsOwnDoingFailsItOnABusyMachineAndAPromptOnePasses) {
  test_support::TempFolder temp;
  const BusyMachine busy(temp.Path());
  const auto longer = std::chrono::duration_cast<std::chrono::milliseconds>(timed_end::kStopBound + 1s);
  // Work that a busy machine stretches beyond the bound.
  const auto prompt = std::chrono::duration_cast<std::chrono::milliseconds>(timed_end::kStopBound * 3 / 4);
  const struct {
    const char* what;
    const char* way;  // as the stub takes it
    std::chrono::milliseconds length;
    bool withinBound;
  } cases[] = {
      {"works briefly while four threads wait", "work", prompt, true},
      {"works while four threads spin", "spin", longer, false},
      // Its own threads keep processors from the main thread: the processor it waits for is the process's own.
      {"spins until the time has passed while four threads spin", "busywait", longer, false},
      {"ends its main thread at once while four threads spin on", "outlived", longer, false},
      {"writes durably while four threads spin", "durable", longer, false},
      {"sleeps while two threads spin", "sleep", longer, false},
      {"waits for a child started with vfork that sleeps", "vfork", longer, false},
      {"waits for a child that sleeps", "child", longer, false},
      {"waits for a thread that sleeps while four spin", "join", longer, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path ready = temp.Path() / (std::string(c.way) + ".out");
    const pid_t pid = zemb_process::Spawn({ZEMB_STOPPING_STUB, c.way, std::to_string(c.length.count())},
                                          zemb_process::EnvironmentWith({}), temp.Path() / "stderr.txt", -1, ready);
    ASSERT_GT(pid, 0);
    if (!zemb_process::WaitUntil([&] { return test_support::ReadBytes(ready) == "ready\n"; })) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      FAIL() << "the stub did not get ready";
    }
    const timed_end::TIMED_END end = timed_end::SignalAndTimeEnd(pid, SIGTERM, 120s);
    ASSERT_TRUE(end.ended);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
    if (c.withinBound) {
      EXPECT_LE(end.Own(), timed_end::kStopBound) << end.Told();
    } else {
      EXPECT_GT(end.Own(), timed_end::kStopBound) << end.Told();
    }
  }
}

}  // namespace
