// The program behind sim::SerialPortHolder: zemb_port_holder <port> <way> <name> <ready fd>. It takes the name as
// the system keeps it, holds the port in the way asked (as this program's copy, or as another program by one way
// of serial programs), says so by a byte on the ready descriptor and waits until it is killed, or its parent ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

#include "platform/serial_port.h"
#include "tests/helper_program.h"

namespace {

bool Hold(const char* port, std::string_view way) {
  if (way == "copy") return platform::SerialPort::Open(port).release() != nullptr;
  const int fd = ::open(port, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct flock byte {};
  byte.l_type = F_WRLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = 64;
  byte.l_len = 1;
  if (way == "flock") return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (way == "lockf") return ::lockf(fd, F_TLOCK, 0) == 0;
  if (way == "record") return ::fcntl(fd, F_OFD_SETLK, &byte) == 0;
  if (way == "exclusive") return ::ioctl(fd, TIOCEXCL) == 0;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const pid_t parent = ::getppid();
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) return 3;
  const std::string_view readyText = argv[4];
  int ready = -1;
  std::from_chars(readyText.data(), readyText.data() + readyText.size(), ready);
  ::prctl(PR_SET_NAME, argv[3]);
  if (!Hold(argv[1], argv[2])) return 1;
  if (::write(ready, "x", 1) != 1) return 4;
  ::close(ready);
  helper_program::Hang();
}
