#pragma once
// How long a child process takes to end after a signal, told apart from the time the machine held it up. On a
// busy machine a process that only does its own work still ends later: its threads wait for a processor, and for
// the memory and disk that other programs contend for (code paged out and read back). A bound on the process's
// stop is a bound on what it did itself, running or waiting for something of its own (a timer, a device, another
// of its threads), not on how busy the machine was.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace timed_end {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The stop is obeyed within 2 s; a build under the sanitizers runs several times slower.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr auto kStopBound = 6s;
#else
inline constexpr auto kStopBound = 2s;
#endif

struct TIMED_END {
  bool ended = false;          // by itself, within the generous bound given (else it was killed)
  int status = 0;              // as waitpid reports it
  Clock::duration took{};      // from the signal until the end was seen
  Clock::duration queued{};    // what its threads, and the test's seeing the end, waited for a processor
  Clock::duration stalled{};   // what its threads waited uninterruptibly in the kernel (memory, disk)
  // What the process itself took; the machine's part is at most the whole.
  Clock::duration Own() const { return took - std::min(took, queued + stalled); }
  // The times, for a failure's message.
  std::string Told() const {
    const auto ms = [](Clock::duration d) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
    };
    return ms(Own()) + " of its own: it ended " + ms(took) + " after the signal, of which it waited " + ms(queued) +
           " for a processor and " + ms(stalled) + " for the machine's memory or disk";
  }
};

// The kernel's count of how long the thread (a folder under /proc/<pid>/task, or /proc/thread-self) has waited
// runnable for a processor (the second field of its schedstat); 0 once the thread is gone. A wait is counted
// when the thread gets a processor after it.
inline std::chrono::nanoseconds RunDelay(const std::filesystem::path& thread) {
  std::ifstream in(thread / "schedstat");
  unsigned long long ran = 0, waited = 0;
  return in >> ran >> waited ? std::chrono::nanoseconds(waited) : std::chrono::nanoseconds(0);
}

// Whether the thread sleeps uninterruptibly in the kernel (state D: a page read back, a disk write): a wait for
// the machine, where the program's own waits (for a timer, a device, a lock) sleep interruptibly.
inline bool Stalled(const std::filesystem::path& thread) {
  std::ifstream in(thread / "stat");
  std::string text;
  std::getline(in, text);
  const std::size_t name = text.rfind(')');  // the state follows the name, which may hold anything
  return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'D';
}

// Sends the process the signal and waits up to bound for it to end, reaping it (killed when it outlasts the
// bound). Its threads are looked at every 10 ms, and its main thread once more when all have ended. The
// processor waits are the kernel's counts: a thread that ends between two looks takes with it what it waited
// since the earlier one. The stalls are sampled: a stretch in which a thread was stalled at both looks counts
// whole, one with a stall at either look half. What threads waited at the same moment is added up, the machine's
// part to at most the whole time.
inline TIMED_END SignalAndTimeEnd(pid_t pid, int signal, std::chrono::seconds bound) {
  TIMED_END end;
  // Readable once the process has ended (Linux 5.3); without it the end is looked for at each look.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::map<std::string, std::chrono::nanoseconds> seen;  // each thread's count at the last look
  std::chrono::nanoseconds queued{};
  bool wasStalled = false;
  Clock::time_point lastLook{};
  const auto look = [&](Clock::time_point now) {
    bool stalled = false;
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
      const std::chrono::nanoseconds delay = RunDelay(task.path());
      // A thread begun since the last look has waited only since it began.
      std::chrono::nanoseconds& before = seen.try_emplace(task.path().filename().string()).first->second;
      queued += std::max(delay - before, std::chrono::nanoseconds(0));
      before = delay;
      stalled = stalled || Stalled(task.path());
    }
    const int ends = (stalled ? 1 : 0) + (wasStalled ? 1 : 0);
    if (lastLook != Clock::time_point{}) end.stalled += (now - lastLook) * ends / 2;
    wasStalled = stalled;
    lastLook = now;
  };
  look(Clock::now());
  queued = {};
  end.stalled = {};
  const auto signalled = Clock::now();
  ::kill(pid, signal);
  // The test's own processor waits since it last found the process running: its lateness in seeing the end is
  // not the process's.
  std::chrono::nanoseconds testMark = RunDelay("/proc/thread-self");
  for (;;) {
    pollfd ready{pidfd, POLLIN, 0};
    ::poll(&ready, pidfd >= 0 ? 1 : 0, 10);
    siginfo_t info{};
    const bool gone = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                      info.si_pid == pid;
    const auto now = Clock::now();
    const std::chrono::nanoseconds testNow = RunDelay("/proc/thread-self");
    look(now);
    if (gone) {
      end.took = now - signalled;
      end.queued = queued + (testNow - testMark);
      end.ended = true;
      break;
    }
    testMark = testNow;
    if (now - signalled > bound) break;
  }
  if (!end.ended) ::kill(pid, SIGKILL);
  ::waitpid(pid, &end.status, 0);
  if (pidfd >= 0) ::close(pidfd);
  return end;
}

}  // namespace timed_end
