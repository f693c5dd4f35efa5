#pragma once
// A serial line another process holds: a child that holds the port as this program holds it (a copy of the
// program, under any name), or as another program that takes only one of the ways serial programs hold a port:
// the port's flock lock, the terminal's exclusive mode, a record lock of the whole file (lockf) or an open file
// description's record lock of one byte; until the holder goes (then the child is killed).
#include <sys/types.h>

#include <string>

namespace sim {

class SerialPortHolder {
 public:
  enum class AS { kCopy, kOtherProgram, kExclusiveWithoutLock, kRecordLock, kOpenFileRecordLock };
  // Starts the child under the program name name (as the system keeps it) and waits until it holds the port at
  // path; Pid() is 0 when it could not.
  SerialPortHolder(const std::string& path, AS as, const std::string& name);
  ~SerialPortHolder();
  SerialPortHolder(const SerialPortHolder&) = delete;
  SerialPortHolder& operator=(const SerialPortHolder&) = delete;

  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

}  // namespace sim
