#pragma once
// A helper program run as a child process, linked to this process by a socket pair on the child's
// descriptor 3. Whatever the child does (dies, hangs, ignores SIGTERM, answers garbage, closes the link),
// this process keeps its deadlines: reads and writes wait at most until theirs, and End kills the child and
// reaps it. No SIGPIPE reaches this process. The child gets no other descriptor of this process, reads
// standard input from /dev/null, shares standard output and error, and starts with the default action for
// every signal and none blocked.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class ChildIo {
  kDone,
  kEnded,     // the child closed the link or died
  kTimedOut,  // the deadline passed first
  kCancelled, // Cancel was called
  kFailed,    // this process could not use the link
};

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts program with the arguments after its name. Check Started.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args);
  // Closes the link; a child that has not ended within a short while (it ends when its link closes) is
  // killed, however much it still writes. Reaped in either case.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // Why the child could not be started ("No such file or directory").
  const std::string& StartFailure() const { return startFailure_; }
  pid_t Pid() const { return pid_; }

  // Writes all the bytes, or reads exactly as many as the span holds.
  ChildIo Write(std::span<const std::uint8_t> bytes, Clock::time_point deadline);
  // As Write, but what went stays written: rest is left as what is still to go.
  ChildIo WriteFrom(std::span<const std::uint8_t>& rest, Clock::time_point deadline);
  ChildIo Read(std::span<std::uint8_t> bytes, Clock::time_point deadline);
  // As Read, but what came stays read: rest is left as what is still to come.
  ChildIo ReadInto(std::span<std::uint8_t>& rest, Clock::time_point deadline);
  // Whether nothing waits to be read on the link: no bytes, and no end (a child that died or closed it).
  bool Silent() const;
  // Whether what waits on the link is bytes (rather than its end).
  bool HasBytes() const;
  // The processor time the child has used so far, its threads together; nullopt when it cannot be read.
  std::optional<std::chrono::nanoseconds> ProcessorTime() const;

  // Kills the child (SIGKILL) unless it has ended already, reaps it, and says how it ended: "exited with
  // code 3", "died with signal 11 (Segmentation fault)", and for 127 that it could not be loaded. Once
  // ended, reads and writes answer kEnded.
  std::string End();
  // Once ended: whether the child died of a signal that a fault of its own raises (a bad memory access, an
  // abort, an illegal instruction, a trap, an arithmetic error, a bad system call), rather than being
  // killed, stopped for good or exiting.
  bool DiedOfFault() const;
  // Once ended: the code the child exited with; nullopt when it did not exit (a signal ended it).
  std::optional<int> ExitCode() const;
  // From any thread: the read or write under way, and every later one, answers kCancelled.
  void Cancel();

 private:
  ChildIo Wait(short events, Clock::time_point deadline) const;

  pid_t pid_ = -1;
  int link_ = -1;
  int cancel_ = -1;  // an eventfd that Cancel makes readable
  std::string startFailure_;
  std::string ending_;  // how the child ended, once reaped
  int status_ = 0;      // its wait status, once reaped
};

// How a child ended, from its wait status.
std::string DescribeChildExit(int status);

// The pid of this process, which a helper is given to tie itself to.
pid_t ThisProcessId();

}  // namespace platform
