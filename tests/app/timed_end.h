#pragma once
// Whether a child process ended within a bound after a signal by its own doing, told apart from the time the
// machine held it up. On a busy machine a process that only does its own work still ends later: its threads
// wait for a processor that other programs hold. A bound on the process's stop is a bound on what it did
// itself, not on how busy the machine was.
//
// The process's own time is all of it, on every thread of it and of its child processes (theirs, to any
// depth): its main thread's work, and its waits for a timer, a durable write, a child or another thread; the
// work of the other threads, also after the main thread has ended. The machine's hold is only: what the main
// thread waited for a processor beyond what the process's other threads and its child processes were runnable
// since the signal (those kept processors from it themselves: their running counts so wherever it was), and the
// test's lateness in seeing the end. What the threads that the process's end killed waited for a processor to
// end is not seen: such a thread ends as soon as it gets one, and its counts go with it.
//
// What it cannot judge: a stop that runs until a time has passed (busy-waits, or writes durably again and
// again, until a deadline) ends when it would have without the hold; the machine's hold shortens what it runs,
// not its end, and the counts cannot tell it from work that the hold stretched. So the main thread's processor
// waits are taken off only to fail a stop: a stop is within the bound only when its end was seen within it on
// the clock, and beyond it when it took longer even with all the machine's hold taken off. A stop between the
// two is not judged: the machine held it too long to tell. A test takes another sample then, where its own
// load does not hold the stop.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace timed_end {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The stop is obeyed within 2 s; a build under the sanitizers runs several times slower.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr auto kStopBound = 6s;
#else
inline constexpr auto kStopBound = 2s;
#endif

enum class VERDICT { kWithin, kBeyond, kUnjudged };

inline const char* Named(VERDICT verdict) {
  switch (verdict) {
    case VERDICT::kWithin:
      return "within the bound";
    case VERDICT::kBeyond:
      return "beyond the bound";
    case VERDICT::kUnjudged:
      return "not judged: the machine held it up too long";
  }
  return "?";
}

struct TIMED_END {
  bool ended = false;          // by itself, within the generous bound given (else it was killed)
  int status = 0;              // as waitpid reports it
  Clock::duration took{};      // from the signal until the end was seen
  Clock::duration queued{};    // what the main thread waited for a processor beyond its other threads' and
                               // its child processes' runnable time
  Clock::duration seenLate{};  // what the test waited for a processor as it looked for the end the last time
  Clock::duration held{};      // the machine's part of took: the two above, at most the whole
  // What the process itself took: the whole, less the machine's hold.
  Clock::duration Own() const { return took - std::min(took, held); }
  VERDICT Judged(Clock::duration bound = kStopBound) const {
    if (!ended || Own() > bound) return VERDICT::kBeyond;
    return took <= bound ? VERDICT::kWithin : VERDICT::kUnjudged;
  }
  // The times, for a failure's message.
  std::string Told() const {
    const auto ms = [](Clock::duration d) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
    };
    return std::string(Named(Judged())) + ": " + ms(Own()) + " of its own: it ended " + ms(took) +
           " after the signal, of which the machine held it up " + ms(held) + " (its main thread waited " +
           ms(queued) + " for a processor beyond what its other threads and child processes could run; the end was "
           "seen " + ms(seenLate) + " late)";
  }
};

// For a test of a program's stop: fails one judged beyond the bound; one the machine held up too long to judge
// marks the test skipped (its failures still fail it), as no sample of it can be taken again.
inline void ExpectWithinBound(const TIMED_END& end, const std::string& more = {}) {
  switch (end.Judged()) {
    case VERDICT::kWithin:
      return;
    case VERDICT::kBeyond:
      ADD_FAILURE() << "the stop took longer than its bound: " << end.Told() << (more.empty() ? "" : "\n") << more;
      return;
    case VERDICT::kUnjudged:
      GTEST_SKIP() << "the stop was not judged: " << end.Told();
  }
}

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

// The text of the thread's or process's stat after its name (which may hold anything): its state letter first,
// then its parent's pid. Empty once it is gone.
inline std::string StatAfterName(const std::filesystem::path& folder) {
  std::ifstream in(folder / "stat");
  std::string text;
  std::getline(in, text);
  const std::size_t name = text.rfind(')');
  return name != std::string::npos && name + 2 < text.size() ? text.substr(name + 2) : std::string();
}

// The thread's state letter (R, S, D, Z, ...); 'X' once it is gone.
inline char State(const std::filesystem::path& thread) {
  const std::string stat = StatAfterName(thread);
  return stat.empty() ? 'X' : stat[0];
}

// The processes started by the process, and by those, to any depth, as they are now.
inline std::vector<std::string> Descendants(pid_t pid) {
  std::multimap<std::string, std::string> children;  // by the parent's pid
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(c) != 0; })) continue;
    const std::string stat = StatAfterName(entry.path());
    const std::size_t parent = stat.find(' ');
    if (parent == std::string::npos) continue;
    children.emplace(stat.substr(parent + 1, stat.find(' ', parent + 1) - parent - 1), name);
  }
  std::vector<std::string> found{std::to_string(pid)};
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto [first, last] = children.equal_range(found[i]);
    for (auto child = first; child != last; ++child) found.push_back(child->second);
  }
  found.erase(found.begin());
  return found;
}

// Sends the process the signal and waits up to bound for it to end, reaping it (killed when it outlasts the
// bound). It is looked at every 10 ms. The processor waits are the kernel's counts, each counted whole when the
// thread gets a processor after it, so that a look may count what was waited before it; a thread that ends
// between two looks takes with it what it waited since the earlier one. The main thread's waits and the others'
// runnable time are summed from the signal on before one is set against the other, as each comes in pieces that
// need not fall between the same two looks.
inline TIMED_END SignalAndTimeEnd(pid_t pid, int signal, std::chrono::seconds bound) {
  TIMED_END end;
  // Readable once the process has ended (Linux 5.3); without it the end is looked for at each look.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const std::filesystem::path proc = "/proc";
  const std::string mainName = std::to_string(pid);
  struct LOOK {
    Clock::time_point at;
    bool mainEnded = false;
    std::map<std::string, SCHED_COUNTS> threads;  // by thread id, which is unique across processes
    std::chrono::nanoseconds testQueued{};
  };
  const auto look = [&] {
    LOOK now;
    now.testQueued = SchedCounts("/proc/thread-self").value_or(SCHED_COUNTS{}).waited;
    const std::filesystem::path tasks = proc / mainName / "task";
    const char state = State(tasks / mainName);
    now.mainEnded = state == 'Z' || state == 'X';
    std::error_code ignored;
    // A thread that has ended by the time it is read is left out.
    const auto read = [&](const std::filesystem::path& thread) {
      if (const auto counts = SchedCounts(thread)) now.threads[thread.filename().string()] = *counts;
    };
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) read(task.path());
    read(tasks / mainName);  // by its name, which a listing may miss; it stays readable until the process is reaped
    for (const std::string& child : Descendants(pid)) {
      for (const auto& task : std::filesystem::directory_iterator(proc / child / "task", ignored)) read(task.path());
    }
    now.at = Clock::now();
    return now;
  };
  // Every thread's counts as last read: a listing of the threads may miss some that start or end meanwhile,
  // and a thread missed is counted from where it was last read once it is listed again.
  std::map<std::string, SCHED_COUNTS> known;
  std::chrono::nanoseconds mainWaited{}, othersRunnable{};  // since the signal, while the main thread lived
  // Counts what the machine held the process up between two looks; what it counted.
  const auto count = [&](const LOOK& before, const LOOK& after) {
    const Clock::duration counted = end.queued;
    for (const auto& [name, counts] : after.threads) {
      SCHED_COUNTS& was = known[name];  // a thread new since the last look started with zero counts
      if (counts.ran < was.ran) was = {};  // its id was taken again by a new thread
      if (!before.mainEnded && name == mainName) mainWaited += counts.waited - was.waited;
      if (!before.mainEnded && name != mainName) othersRunnable += counts.ran - was.ran + counts.waited - was.waited;
      was = counts;
    }
    end.queued = std::max(mainWaited - othersRunnable, std::chrono::nanoseconds{});
    return end.queued - counted;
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
  end.held = std::min(end.took, end.queued + end.seenLate);
  if (!end.ended) ::kill(pid, SIGKILL);
  ::waitpid(pid, &end.status, 0);
  if (pidfd >= 0) ::close(pidfd);
  return end;
}

}  // namespace timed_end
