#include "sim/serial_port_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/serial_port.h"

namespace sim {

SerialPortHolder::SerialPortHolder(const std::string& path, AS as, const std::string& name) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  const pid_t child = ::fork();
  if (child == 0) {
    // Another program has none of this one's descriptors: not the other end of the simulated line either.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != ready[1]) ::close(fd);
    }
    ::prctl(PR_SET_NAME, name.c_str());
    bool holds = false;
    if (as == AS::kCopy) {
      holds = platform::SerialPort::Open(path).release() != nullptr;
    } else {
      const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      struct flock byte {};
      byte.l_type = F_WRLCK;
      byte.l_whence = SEEK_SET;
      byte.l_start = 64;
      byte.l_len = 1;
      holds = fd >= 0 && (as == AS::kOtherProgram        ? ::flock(fd, LOCK_EX | LOCK_NB)
                          : as == AS::kRecordLock         ? ::lockf(fd, F_TLOCK, 0)
                          : as == AS::kOpenFileRecordLock ? ::fcntl(fd, F_OFD_SETLK, &byte)
                                                          : ::ioctl(fd, TIOCEXCL)) == 0;
    }
    if (!holds) ::_exit(1);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool held = child > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (held) {
    pid_ = child;
  } else if (child > 0) {
    ::waitpid(child, nullptr, 0);
  }
}

SerialPortHolder::~SerialPortHolder() {
  if (pid_ == 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace sim
