#pragma once
// A script's shell that holds a work folder ("exec 9<folder; flock 9"): the flock command that took the lock has
// ended, the shell keeps the locked descriptor, until it is killed (at the latest when this object goes). It is
// named wall-script; Pid() is -1 when it could not take the lock. Asked to, the shell has also started a command
// that inherited the locked descriptor ("sleep 1000 &"), named sleep, which holds the lock with it (its ChildPid());
// here it ends with the shell.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "waiting_child.h"

namespace test_support {

class ScriptHoldingFolder : public WaitingChild {
 public:
  explicit ScriptHoldingFolder(const std::filesystem::path& folder, bool startsCommand = false)
      : WaitingChild([&folder, startsCommand] {
          ::prctl(PR_SET_NAME, "wall-script");
          const int locked = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
          const pid_t flocking = ::fork();
          if (flocking == 0) ::_exit(::flock(locked, LOCK_EX) == 0 ? 0 : 1);
          int status = 1;
          if (locked < 0 || ::waitpid(flocking, &status, 0) != flocking || status != 0) return false;
          if (!startsCommand) return true;
          const pid_t shell = ::getpid();
          const pid_t command = ::fork();
          if (command == 0) {
            ::prctl(PR_SET_NAME, "sleep");
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != shell) ::_exit(0);
            for (;;) ::pause();
          }
          return command > 0;
        }) {}
};

}  // namespace test_support
