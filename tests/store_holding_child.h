#pragma once
// A child process that holds a start's locks on a work folder and its store, as a program running on it would,
// until it is killed (at the latest when this object goes).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "server/store_lock.h"

namespace test_support {

class StoreHoldingChild {
 public:
  explicit StoreHoldingChild(const std::filesystem::path& folder) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const StoreLock lock(folder, folder / "Resource.db");
      if (lock.Refusal() || !lock.HeldStore()) ::_exit(1);
      (void)!::write(ready[1], "x", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    if (::read(ready[0], &byte, 1) != 1) pid_ = -1;
    ::close(ready[0]);
  }
  ~StoreHoldingChild() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  StoreHoldingChild(const StoreHoldingChild&) = delete;
  StoreHoldingChild& operator=(const StoreHoldingChild&) = delete;
  // Its pid; -1 when it could not take the locks.
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

}  // namespace test_support
