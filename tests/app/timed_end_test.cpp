// The stop's timing (timed_end.h) holds a stop to what the process did itself: one that outlasts the bound by
// its own doing fails it however busy the machine is, on whichever of its threads or child processes the time
// goes; one that runs until a time has passed is never within the bound, however long the machine held it up;
// a prompt one is never failed on a machine kept busy, and is within the bound where the test's own load
// leaves it alone. A test is told each verdict as its kind: a stop beyond the bound fails it, one not judged
// marks it skipped, one within leaves it as it is.
#include "timed_end.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sched.h>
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
using timed_end::VERDICT;

// The processors this test may run on.
std::vector<int> Processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  std::vector<int> found;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) found.push_back(cpu);
  }
  return found;
}

cpu_set_t SetOf(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int cpu : cpus) CPU_SET(cpu, &set);
  return set;
}

// Keeps the process's threads, and those of its child processes, to processors: its main thread to main, the
// others to others.
void Keep(pid_t pid, const cpu_set_t& main, const cpu_set_t& others) {
  std::vector<std::string> processes = timed_end::Descendants(pid);
  processes.push_back(std::to_string(pid));
  std::error_code ignored;
  for (const std::string& process : processes) {
    for (const auto& task : fs::directory_iterator("/proc/" + process + "/task", ignored)) {
      const pid_t thread = std::stoi(task.path().filename().string());
      sched_setaffinity(thread, sizeof(cpu_set_t), thread == pid ? &main : &others);
    }
  }
}

// Spinning stubs that keep processors busy while it lives, each kept to those processors (any when empty).
class BusyProcesses {
 public:
  BusyProcesses(const fs::path& folder, std::size_t count, const std::vector<int>& on = {}) {
    const cpu_set_t set = SetOf(on);
    for (std::size_t i = 0; i < count; ++i) {
      const pid_t pid = zemb_process::Spawn({ZEMB_STOPPING_STUB, "busy", "0"}, zemb_process::EnvironmentWith({}),
                                            folder / "busy.txt");
      if (pid > 0 && !on.empty()) sched_setaffinity(pid, sizeof set, &set);
      pids_.push_back(pid);
    }
  }
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;
  ~BusyProcesses() {
    for (const pid_t pid : pids_) {
      if (pid <= 0) continue;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

 private:
  std::vector<pid_t> pids_;
};

// Two spinning stubs for each processor.
std::size_t BusyMachine() { return 2 * std::max(1u, std::thread::hardware_concurrency()); }

struct STUB {
  const char* way;      // as the stub takes it
  const char* company;  // what keeps processors busy beside it: "threads", "children" or "alone"
  std::chrono::milliseconds length;
};

// Starts the stub and waits until it is ready for the signal; -1 when it did not get ready.
pid_t StartStub(const fs::path& folder, const STUB& stub) {
  const fs::path ready = folder / (std::string(stub.way) + "-" + stub.company + ".out");
  const pid_t pid =
      zemb_process::Spawn({ZEMB_STOPPING_STUB, stub.way, std::to_string(stub.length.count()), stub.company},
                          zemb_process::EnvironmentWith({}), folder / "stderr.txt", -1, ready);
  if (pid <= 0) return -1;
  if (!zemb_process::WaitUntil([&] { return test_support::ReadBytes(ready) == "ready\n"; })) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// What a case's stop must be judged.
enum class JUDGED { kBeyond, kNotWithin, kNotBeyond };

void ExpectJudged(const timed_end::TIMED_END& end, JUDGED expected) {
  ASSERT_TRUE(end.ended);
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
  const VERDICT verdict = end.Judged();
  switch (expected) {
    case JUDGED::kBeyond:
      EXPECT_EQ(verdict, VERDICT::kBeyond) << end.Told();
      break;
    case JUDGED::kNotWithin:
      EXPECT_NE(verdict, VERDICT::kWithin) << end.Told();
      break;
    case JUDGED::kNotBeyond:
      EXPECT_NE(verdict, VERDICT::kBeyond) << end.Told();
      break;
  }
}

constexpr std::chrono::milliseconds kBound = timed_end::kStopBound;
constexpr auto kLonger = kBound + 1s;
// Work that a busy machine stretches beyond the bound.
constexpr auto kPrompt = kBound * 3 / 4;
// Work that eight busy processes on its processor stretch beyond the bound.
constexpr auto kBrief = kBound / 4;

TEST(TimedEnd, AStopLongerThanTheBoundByItsOwnDoingFailsItOnABusyMachineAndAPromptOneDoesNot) {
  test_support::TempFolder temp;
  const BusyProcesses busy(temp.Path(), BusyMachine());
  const struct {
    const char* what;
    STUB stub;
    JUDGED judged;
  } cases[] = {
      {"works briefly while four threads wait", {"work", "threads", kPrompt}, JUDGED::kNotBeyond},
      {"works while four threads spin", {"spin", "threads", kLonger}, JUDGED::kBeyond},
      // Its own threads keep processors from the main thread: the processor it waits for is the process's own.
      {"spins until the time has passed while four threads spin", {"busywait", "threads", kLonger}, JUDGED::kBeyond},
      {"spins until the time has passed while four child processes spin",
       {"busywait", "children", kLonger},
       JUDGED::kBeyond},
      {"ends its main thread at once while four threads spin on", {"outlived", "threads", kLonger}, JUDGED::kBeyond},
      {"writes durably while four threads spin", {"durable", "threads", kLonger}, JUDGED::kBeyond},
      {"sleeps while two threads spin", {"sleep", "threads", kLonger}, JUDGED::kBeyond},
      {"waits for a child started with vfork that sleeps", {"vfork", "threads", kLonger}, JUDGED::kBeyond},
      {"waits for a child that sleeps", {"child", "threads", kLonger}, JUDGED::kBeyond},
      {"waits for a thread that sleeps while four spin", {"join", "threads", kLonger}, JUDGED::kBeyond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t pid = StartStub(temp.Path(), c.stub);
    ASSERT_GT(pid, 0) << "the stub did not get ready";
    ExpectJudged(timed_end::SignalAndTimeEnd(pid, SIGTERM, 120s), c.judged);
  }
}

// Eight busy processes share the processor of the stop's main thread, and hold it up there for most of its time.
TEST(TimedEnd, AStopHeldUpOnItsProcessorIsNeverWithinTheBoundWhenItRunsUntilATimeHasPassed) {
  const std::vector<int> processors = Processors();
  ASSERT_FALSE(processors.empty());
  const int held = processors.back();
  std::vector<int> rest = processors;
  rest.pop_back();
  test_support::TempFolder temp;
  const BusyProcesses busy(temp.Path(), 8, {held});
  const struct {
    const char* what;
    STUB stub;
    bool othersElsewhere;  // its other threads kept to the other processors (else to the held one with it)
    JUDGED judged;
  } cases[] = {
      // Nothing tells these from work the machine stretched: they are not judged, but never passed.
      {"spins until the time has passed", {"busywait", "alone", kLonger}, false, JUDGED::kNotWithin},
      {"writes durably until the time has passed", {"durable", "alone", kLonger}, false, JUDGED::kNotWithin},
      {"spins until the time has passed while four threads spin", {"busywait", "threads", kLonger}, false,
       JUDGED::kBeyond},
      // Its threads ran all along, if elsewhere: the main thread's waits are counted against their running.
      {"spins until the time has passed while four threads spin on other processors",
       {"busywait", "threads", kLonger},
       true,
       JUDGED::kBeyond},
      {"spins until the time has passed while four child processes spin",
       {"busywait", "children", kLonger},
       false,
       JUDGED::kBeyond},
      {"writes durably until the time has passed while four threads spin", {"durable", "threads", kLonger}, false,
       JUDGED::kBeyond},
      {"works briefly while four threads wait", {"work", "threads", kBrief}, false, JUDGED::kNotBeyond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.othersElsewhere && rest.empty()) continue;  // one processor only
    const pid_t pid = StartStub(temp.Path(), c.stub);
    ASSERT_GT(pid, 0) << "the stub did not get ready";
    Keep(pid, SetOf({held}), SetOf(c.othersElsewhere ? rest : std::vector<int>{held}));
    ExpectJudged(timed_end::SignalAndTimeEnd(pid, SIGTERM, 120s), c.judged);
  }
}

// What a test of a program's stop is told of each verdict, as the results it reports (intercepted here, so that
// this test itself is neither failed nor skipped by them).
TEST(TimedEnd, EachVerdictIsToldToTheTestAsItsKind) {
  timed_end::TIMED_END within, beyond, unjudged;
  within.ended = beyond.ended = unjudged.ended = true;
  within.took = kBound / 2;
  beyond.took = kBound * 2;
  // Ended beyond the bound on the clock, within it once the machine's hold is taken off.
  unjudged.took = kBound * 2;
  unjudged.held = kBound;
  const struct {
    const char* what;
    timed_end::TIMED_END end;
    std::vector<testing::TestPartResult::Type> told;
  } cases[] = {
      {"within the bound", within, {}},
      {"beyond the bound", beyond, {testing::TestPartResult::kNonFatalFailure}},
      {"not judged", unjudged, {testing::TestPartResult::kSkip}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestPartResultArray results;
    {
      const testing::ScopedFakeTestPartResultReporter reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      timed_end::ExpectWithinBound(c.end);
    }
    std::vector<testing::TestPartResult::Type> told;
    for (int i = 0; i < results.size(); ++i) told.push_back(results.GetTestPartResult(i).type());
    EXPECT_EQ(told, c.told);
  }
}

// A machine that others keep so busy that they hold every sample up too long leaves it unjudged: nothing is said.
TEST(TimedEnd, APromptStopThatTheTestsOwnLoadLeavesAloneIsWithinTheBound) {
  test_support::TempFolder temp;
  for (int sample = 0; sample < 5; ++sample) {
    const pid_t pid = StartStub(temp.Path(), {"work", "threads", kBound / 20});
    ASSERT_GT(pid, 0) << "the stub did not get ready";
    const timed_end::TIMED_END end = timed_end::SignalAndTimeEnd(pid, SIGTERM, 120s);
    if (end.Judged() == VERDICT::kUnjudged) continue;
    ExpectJudged(end, JUDGED::kNotBeyond);
    EXPECT_EQ(end.Judged(), VERDICT::kWithin) << end.Told();
    return;
  }
  GTEST_SKIP() << "the machine held every sample up too long to judge it";
}

}  // namespace
