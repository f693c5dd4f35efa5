#pragma once
// A child process that readies itself (takes a lock, holds a terminal, becomes another user, ...) and then waits
// until it is killed, at the latest when this object goes.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <type_traits>

namespace test_support {

class WaitingChild {
 public:
  // Runs setup in the child and waits until it is ready, which setup tells by returning true; what setup took (a
  // descriptor, a lock's object) it leaves open for the child to hold. A setup that closes the descriptors it
  // inherited, as another program has none of this one's, is given the one the child tells through, to keep.
  template <typename Setup>
    requires std::is_invocable_r_v<bool, Setup&> || std::is_invocable_r_v<bool, Setup&, int>
  explicit WaitingChild(Setup&& setup) {
    int ready[2];
    // Not inherited by a program another thread starts meanwhile, which would keep the child's failure untold.
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
      // The child never goes back into the test: it ends here, whatever setup did.
      bool set = false;
      try {
        if constexpr (std::is_invocable_r_v<bool, Setup&, int>) {
          set = setup(ready[1]);
        } else {
          set = setup();
        }
      } catch (...) {
      }
      if (!set) ::_exit(1);
      (void)!::write(ready[1], "x", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool set = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (set) {
      pid_ = child;
    } else if (child > 0) {
      ::waitpid(child, nullptr, 0);
    }
  }
  ~WaitingChild() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  WaitingChild(const WaitingChild&) = delete;
  WaitingChild& operator=(const WaitingChild&) = delete;

  // Its pid; -1 when it could not be readied.
  pid_t Pid() const { return pid_; }
  // The first process it started that has not been waited for; -1 when none.
  pid_t ChildPid() const {
    if (pid_ <= 0) return -1;
    const std::string pid = std::to_string(pid_);
    std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
    pid_t child = -1;
    children >> child;
    return child;
  }

 private:
  pid_t pid_ = -1;
};

// In a waiting child's setup: starts a command that inherits what the child holds (as a script's commands inherit
// its locked descriptor) and lives as long as the child does. False when it could not be started.
inline bool StartInheritingCommand() {
  const pid_t parent = ::getpid();
  const pid_t command = ::fork();
  if (command == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    for (;;) ::pause();
  }
  return command > 0;
}

}  // namespace test_support
