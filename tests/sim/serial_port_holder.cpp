#include "sim/serial_port_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace sim {

namespace {

const char* WayOf(SerialPortHolder::AS as) {
  switch (as) {
    case SerialPortHolder::AS::kCopy: return "copy";
    case SerialPortHolder::AS::kOtherProgram: return "flock";
    case SerialPortHolder::AS::kRecordLock: return "lockf";
    case SerialPortHolder::AS::kOpenFileRecordLock: return "record";
    case SerialPortHolder::AS::kExclusiveWithoutLock: return "exclusive";
  }
  return "";
}

}  // namespace

SerialPortHolder::SerialPortHolder(const std::string& path, AS as, const std::string& name) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  // All the child needs is made before the fork: between it and the program's start only the system is called.
  const std::string program = ZEMB_PORT_HOLDER, readyFd = std::to_string(ready[1]);
  const char* const argv[] = {program.c_str(), path.c_str(), WayOf(as), name.c_str(), readyFd.c_str(), nullptr};
  const pid_t child = ::fork();
  if (child == 0) {
    // Another program has none of this one's descriptors: not the other end of the simulated line either.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != ready[1]) ::close(fd);
    }
    ::fcntl(ready[1], F_SETFD, 0);
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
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
