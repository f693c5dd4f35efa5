#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/device_notice.h"
#include "platform/outside_signal.h"

extern char** environ;

namespace platform {
namespace {

// How long a child whose link was closed gets to end by itself before it is killed.
constexpr std::chrono::milliseconds kEndGrace{2000};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The descriptor at 4 or above (close-on-exec), so that moving it to 3 in the child is a real move.
int AboveThree(int fd) {
  if (fd > 3) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 4);
  ::close(fd);
  return moved;
}

struct SPAWN_SETUP {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SPAWN_SETUP() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SPAWN_SETUP() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SPAWN_SETUP(const SPAWN_SETUP&) = delete;
  SPAWN_SETUP& operator=(const SPAWN_SETUP&) = delete;
};

int MillisecondsUntil(ChildProcess::Clock::time_point deadline) {
  const auto left = deadline - ChildProcess::Clock::now();
  if (left <= ChildProcess::Clock::duration::zero()) return 0;
  // Rounded up, so that a wait never ends before its deadline; capped far beyond any deadline here.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<std::int64_t>(ms, 3'600'000));
}

}  // namespace

std::string DescribeChildExit(int status) {
  // The dynamic loader's code, and a shell's for a program it did not find.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    return "exited with code 127 (it could not be loaded or run: a library or program it needs may be missing)";
  }
  if (WIFEXITED(status)) return "exited with code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = ::sigdescr_np(signal);
    return "died with signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
  }
  return "ended with status " + std::to_string(status);
}

pid_t ThisProcessId() { return ::getpid(); }

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args) {
  int ends[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    startFailure_ = ErrorText(errno);
    return;
  }
  link_ = ends[0];
  int childEnd = AboveThree(ends[1]);
  cancel_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (childEnd < 0 || cancel_ < 0) {
    startFailure_ = ErrorText(errno);
    CloseFd(childEnd);
    CloseFd(link_);
    return;
  }

  SPAWN_SETUP setup;
  posix_spawn_file_actions_adddup2(&setup.actions, childEnd, 3);
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  // Whatever this process has open without close-on-exec (serial ports, sockets) stays here.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 4);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argStore{program.string()};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argStore) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argStore.front().c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  CloseFd(childEnd);
  if (spawned != 0) {
    startFailure_ = ErrorText(spawned);
    CloseFd(link_);
    return;
  }
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && link_ >= 0) {
    // The child ends when it reads the end of its link; what it still writes is not read.
    ::shutdown(link_, SHUT_WR);
    const auto deadline = Clock::now() + kEndGrace;
    std::uint8_t scratch[512];
    // The grace holds however much the child writes meanwhile.
    while (Clock::now() < deadline) {
      const ssize_t got = ::recv(link_, scratch, sizeof scratch, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
      if (got < 0 && errno == EAGAIN && Wait(POLLIN, deadline) != ChildIo::kDone) break;
    }
  }
  End();
  CloseFd(cancel_);
}

ChildIo ChildProcess::Wait(short events, Clock::time_point deadline) const {
  for (;;) {
    pollfd fds[2] = {{link_, events, 0}, {cancel_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, MillisecondsUntil(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return ChildIo::kFailed;
    }
    if (fds[1].revents != 0) return ChildIo::kCancelled;
    // An error or hang-up on the link is left to the read or write to see.
    if (fds[0].revents != 0) return ChildIo::kDone;
    if (Clock::now() >= deadline) return ChildIo::kTimedOut;
  }
}

ChildIo ChildProcess::Write(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
  return WriteFrom(bytes, deadline);
}

ChildIo ChildProcess::WriteFrom(std::span<const std::uint8_t>& bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (link_ < 0) return ChildIo::kEnded;
    const ssize_t sent = ::send(link_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (const ChildIo waited = Wait(POLLOUT, deadline); waited != ChildIo::kDone) return waited;
      continue;
    }
    return sent < 0 && (errno == EPIPE || errno == ECONNRESET) ? ChildIo::kEnded : ChildIo::kFailed;
  }
  // A cancel that came while the write went through still counts for what follows.
  return ChildIo::kDone;
}

ChildIo ChildProcess::Read(std::span<std::uint8_t> bytes, Clock::time_point deadline) {
  return ReadInto(bytes, deadline);
}

ChildIo ChildProcess::ReadInto(std::span<std::uint8_t>& bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (link_ < 0) return ChildIo::kEnded;
    const ssize_t got = ::recv(link_, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (got > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) return ChildIo::kEnded;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (const ChildIo waited = Wait(POLLIN, deadline); waited != ChildIo::kDone) return waited;
      continue;
    }
    return errno == ECONNRESET ? ChildIo::kEnded : ChildIo::kFailed;
  }
  return ChildIo::kDone;
}

bool ChildProcess::Silent() const {
  if (link_ < 0) return false;
  pollfd fd{link_, POLLIN, 0};
  while (::poll(&fd, 1, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return fd.revents == 0;
}

bool ChildProcess::HasBytes() const {
  std::uint8_t byte = 0;
  return link_ >= 0 && ::recv(link_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

std::optional<std::chrono::nanoseconds> ChildProcess::ProcessorTime() const {
  clockid_t clock{};
  timespec used{};
  if (pid_ <= 0 || ::clock_getcpuclockid(pid_, &clock) != 0 || ::clock_gettime(clock, &used) != 0) return std::nullopt;
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

std::string ChildProcess::End() {
  if (pid_ > 0) {
    // Not yet reaped, the pid is still this child's, whatever it did: the signal cannot reach another process.
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ending_ = DescribeChildExit(status);
    status_ = status;
    pid_ = -1;
  }
  CloseFd(link_);
  return ending_;
}

bool ChildProcess::DiedOfFault() const {
  return WIFSIGNALED(status_) && std::ranges::find(kFaultSignals, WTERMSIG(status_)) != std::end(kFaultSignals);
}

std::optional<int> ChildProcess::ExitCode() const {
  if (ending_.empty() || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

void ChildProcess::Cancel() {
  if (cancel_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(cancel_, &one, sizeof one);
}

}  // namespace platform
