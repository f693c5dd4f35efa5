#pragma once
// How long a child process takes to end after a signal, told apart from the time the machine held it up. On a
// busy machine a process that only does its own work still ends later: it waits for a processor, and for the
// memory and disk that other programs contend for (code paged out and read back). A bound on the process's stop
// is a bound on what it did itself, running or waiting for something of its own (a timer, a device, another of
// its threads, a child), not on how busy the machine was.
//
// The stop runs on the process's main thread, and the process ends once that thread has ended: only that
// thread's waits on the machine held the stop up. What its other threads waited for a processor meanwhile is
// not counted, as the main thread need not have waited for them (it may sleep on a timer while they spin). Once
// the main thread has ended, the others only end: what they wait for a processor then holds up the end. So does
// the test's lateness in seeing the end.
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
  Clock::duration queued{};    // what the main thread waited for a processor
  Clock::duration stalled{};   // what the main thread waited uninterruptibly on the machine's memory or disk
  Clock::duration ending{};    // what the other threads waited for a processor to end once the main thread had
  Clock::duration seenLate{};  // what the test waited for a processor as it looked for the end the last time
  Clock::duration held{};      // the machine's part of took: the four above, at most the whole
  // What the process itself took.
  Clock::duration Own() const { return took - std::min(took, held); }
  // The times, for a failure's message.
  std::string Told() const {
    const auto ms = [](Clock::duration d) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
    };
    return ms(Own()) + " of its own: it ended " + ms(took) + " after the signal, of which the machine held it up " +
           ms(held) + " (its main thread waited " + ms(queued) + " for a processor and " + ms(stalled) +
           " for memory or disk, its other threads " + ms(ending) + " to end after it; the end was seen " +
           ms(seenLate) + " late)";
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

// The thread's state letter (R, S, D, Z, ...); 'X' once it is gone.
inline char State(const std::filesystem::path& thread) {
  std::ifstream in(thread / "stat");
  std::string text;
  std::getline(in, text);
  const std::size_t name = text.rfind(')');  // the state follows the name, which may hold anything
  return name != std::string::npos && name + 2 < text.size() ? text[name + 2] : 'X';
}

// Whether the thread waits uninterruptibly on the machine (state D: a page read back, a disk's write). A wait for
// a child process the thread starts (vfork, and clone with CLONE_VFORK, hold it in state D until the child has
// started its program or ended) is the process's own, and so is a wait whose system call cannot be read.
inline bool StalledOnMachine(const std::filesystem::path& thread) {
  if (State(thread) != 'D') return false;
  std::ifstream in(thread / "syscall");  // "-1 <sp> <pc>" in a page fault, "running" once it runs again
  long call = 0;
  if (!(in >> call)) return false;
  return call != SYS_clone && call != SYS_clone3
#ifdef SYS_vfork
         && call != SYS_vfork
#endif
      ;
}

// Sends the process the signal and waits up to bound for it to end, reaping it (killed when it outlasts the
// bound). It is looked at every 10 ms. The processor waits are the kernel's counts, each counted whole when the
// thread gets a processor after it, so that a look may count what was waited before it; a thread that ends
// between two looks takes with it what it waited since the earlier one. The stalls are sampled: a stretch in which
// the main thread was stalled at both looks counts whole, one with a stall at either look half.
inline TIMED_END SignalAndTimeEnd(pid_t pid, int signal, std::chrono::seconds bound) {
  TIMED_END end;
  // Readable once the process has ended (Linux 5.3); without it the end is looked for at each look.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  const std::filesystem::path main = tasks / std::to_string(pid);
  struct LOOK {
    Clock::time_point at;
    std::chrono::nanoseconds mainQueued{};
    bool mainEnded = false;
    bool mainStalled = false;
    std::map<std::string, std::chrono::nanoseconds> othersQueued;
    std::chrono::nanoseconds testQueued{};
  };
  const auto look = [&] {
    LOOK now;
    now.testQueued = RunDelay("/proc/thread-self");
    const char state = State(main);
    now.mainEnded = state == 'Z' || state == 'X';
    now.mainStalled = StalledOnMachine(main);
    now.mainQueued = RunDelay(main);
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
      if (task.path() != main) now.othersQueued[task.path().filename().string()] = RunDelay(task.path());
    }
    now.at = Clock::now();
    return now;
  };
  // Counts what the machine held the process up between two looks; what it counted.
  Clock::time_point mainEnded{};
  const auto count = [&](const LOOK& before, const LOOK& after) {
    const Clock::duration counted = end.queued + end.stalled + end.ending;
    end.queued += after.mainQueued - before.mainQueued;
    end.stalled += (after.at - before.at) * ((before.mainStalled ? 1 : 0) + (after.mainStalled ? 1 : 0)) / 2;
    if (before.mainEnded) {
      // The other threads end at the same time: the longest of their waits held the end up, to at most the time
      // since the main thread's end.
      if (mainEnded == Clock::time_point{}) mainEnded = before.at;
      std::chrono::nanoseconds longest{};
      for (const auto& [thread, delay] : after.othersQueued) {
        const auto was = before.othersQueued.find(thread);
        if (was != before.othersQueued.end()) longest = std::max(longest, delay - was->second);
      }
      end.ending = std::min<Clock::duration>(end.ending + longest, after.at - mainEnded);
    }
    return end.queued + end.stalled + end.ending - counted;
  };
  LOOK last = look();
  const auto signalled = Clock::now();
  ::kill(pid, signal);
  for (;;) {
    pollfd ready{pidfd, POLLIN, 0};
    ::poll(&ready, pidfd >= 0 ? 1 : 0, 10);
    siginfo_t info{};
    const bool gone = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                      info.si_pid == pid;
    const LOOK now = look();
    const Clock::duration counted = count(last, now);
    if (gone) {
      end.took = now.at - signalled;
      end.ended = true;
      // The test's lateness in seeing the end: its waits since the last look, less what was counted of the
      // process at this look, which may have shared that time.
      end.seenLate = std::min<Clock::duration>(now.testQueued - last.testQueued,
                                               std::max<Clock::duration>(now.at - last.at - counted, {}));
      break;
    }
    last = now;
    if (now.at - signalled > bound) break;
  }
  end.held = std::min(end.took, end.queued + end.stalled + end.ending + end.seenLate);
  if (!end.ended) ::kill(pid, SIGKILL);
  ::waitpid(pid, &end.status, 0);
  if (pidfd >= 0) ::close(pidfd);
  return end;
}

}  // namespace timed_end
