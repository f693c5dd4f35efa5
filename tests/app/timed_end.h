#pragma once
// How long a child process takes to end after a signal, told apart from the time the machine held it up. On a
// busy machine a process that only does its own work still ends later: its threads wait for a processor that
// other programs hold. A bound on the process's stop is a bound on what it did itself, not on how busy the
// machine was.
//
// The whole process's time to end is its own, on every thread of it: its main thread's work, and its waits for
// a timer, a durable write, a child or another of its threads; the work of the other threads, also after the
// main thread has ended. Taken off is only the machine's hold: what the main thread waited for a processor
// beyond what the other threads of the process were runnable meanwhile (those kept processors from it
// themselves), and, once the main thread has ended the process, what the threads it ended waited for a
// processor to end. So does the test's lateness in seeing the end.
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
#include <optional>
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
  Clock::duration queued{};    // what the main thread waited for a processor while no other thread of it could run
  Clock::duration ending{};    // what the threads it ended waited for a processor to end, once the main thread had
  Clock::duration seenLate{};  // what the test waited for a processor as it looked for the end the last time
  Clock::duration held{};      // the machine's part of took: the three above, at most the whole
  // What the process itself took.
  Clock::duration Own() const { return took - std::min(took, held); }
  // The times, for a failure's message.
  std::string Told() const {
    const auto ms = [](Clock::duration d) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
    };
    return ms(Own()) + " of its own: it ended " + ms(took) + " after the signal, of which the machine held it up " +
           ms(held) + " (its main thread waited " + ms(queued) + " for a processor while its other threads could not "
           "run, the threads it ended " + ms(ending) + " to end after it; the end was seen " + ms(seenLate) + " late)";
  }
};

// The kernel's counts of the thread (a folder under /proc/<pid>/task, or /proc/thread-self): how long it has run
// and how long it has waited runnable for a processor (its schedstat); nullopt once the thread is gone. A wait
// is counted when the thread gets a processor after it.
struct SCHED_COUNTS {
  std::chrono::nanoseconds ran{};
  std::chrono::nanoseconds waited{};
};
inline std::optional<SCHED_COUNTS> SchedCounts(const std::filesystem::path& thread) {
  std::ifstream in(thread / "schedstat");
  unsigned long long ran = 0, waited = 0;
  if (!(in >> ran >> waited)) return std::nullopt;
  return SCHED_COUNTS{std::chrono::nanoseconds(ran), std::chrono::nanoseconds(waited)};
}

// The thread's state letter (R, S, D, Z, ...); 'X' once it is gone.
inline char State(const std::filesystem::path& thread) {
  std::ifstream in(thread / "stat");
  std::string text;
  std::getline(in, text);
  const std::size_t name = text.rfind(')');  // the state follows the name, which may hold anything
  return name != std::string::npos && name + 2 < text.size() ? text[name + 2] : 'X';
}

// Whether the thread is being ended: the process's exit (or a fatal signal) left SIGKILL pending on it.
inline bool BeingEnded(const std::filesystem::path& thread) {
  std::ifstream in(thread / "status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    const unsigned long long pending = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    if (pending & (1ULL << (SIGKILL - 1))) return true;
  }
  return false;
}

// Sends the process the signal and waits up to bound for it to end, reaping it (killed when it outlasts the
// bound). It is looked at every 10 ms. The processor waits are the kernel's counts, each counted whole when the
// thread gets a processor after it, so that a look may count what was waited before it; a thread that ends
// between two looks takes with it what it waited since the earlier one.
inline TIMED_END SignalAndTimeEnd(pid_t pid, int signal, std::chrono::seconds bound) {
  TIMED_END end;
  // Readable once the process has ended (Linux 5.3); without it the end is looked for at each look.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  const std::string mainName = std::to_string(pid);
  struct THREAD {
    SCHED_COUNTS counts;
    bool beingEnded = false;
  };
  struct LOOK {
    Clock::time_point at;
    bool mainEnded = false;
    std::map<std::string, THREAD> threads;
    std::chrono::nanoseconds testQueued{};
  };
  const auto look = [&] {
    LOOK now;
    now.testQueued = SchedCounts("/proc/thread-self").value_or(SCHED_COUNTS{}).waited;
    const char state = State(tasks / mainName);
    now.mainEnded = state == 'Z' || state == 'X';
    std::error_code ignored;
    // A thread that has ended by the time it is read is left out.
    const auto read = [&](const std::string& name) {
      const std::filesystem::path thread = tasks / name;
      if (const auto counts = SchedCounts(thread)) now.threads[name] = {*counts, BeingEnded(thread)};
    };
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) read(task.path().filename().string());
    read(mainName);  // by its name, which a listing may miss; it stays readable until the process is reaped
    now.at = Clock::now();
    return now;
  };
  // Every thread's counts as last read: a listing of the threads may miss some that start or end meanwhile,
  // and a thread missed is counted from where it was last read once it is listed again.
  std::map<std::string, THREAD> known;
  // Counts what the machine held the process up between two looks; what it counted.
  const auto count = [&](const LOOK& before, const LOOK& after) {
    const Clock::duration counted = end.queued + end.ending;
    std::chrono::nanoseconds mainWaited{}, othersRunnable{}, longestEnding{};
    for (const auto& [name, thread] : after.threads) {
      THREAD& was = known[name];  // a thread new since the last look started with zero counts
      const auto ran = thread.counts.ran - was.counts.ran;
      const auto waited = thread.counts.waited - was.counts.waited;
      if (name == mainName) {
        mainWaited = waited;
      } else {
        othersRunnable += ran + waited;
        if (thread.beingEnded || was.beingEnded) longestEnding = std::max(longestEnding, waited);
      }
      was = thread;
    }
    if (!before.mainEnded) end.queued += std::max(mainWaited - othersRunnable, std::chrono::nanoseconds{});
    // The threads it ended end at the same time: the longest of their waits held the end up.
    if (before.mainEnded) end.ending += std::min<Clock::duration>(longestEnding, after.at - before.at);
    return end.queued + end.ending - counted;
  };
  LOOK last = look();
  known = last.threads;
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
  end.held = std::min(end.took, end.queued + end.ending + end.seenLate);
  if (!end.ended) ::kill(pid, SIGKILL);
  ::waitpid(pid, &end.status, 0);
  if (pidfd >= 0) ::close(pidfd);
  return end;
}

}  // namespace timed_end
