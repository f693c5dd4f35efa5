#pragma once
// A serial line another process holds: a child that holds the port as this program holds it (a copy of the
// program, under any name), as another program that takes only the port's flock lock, or as one that takes only
// the terminal's exclusive mode, until the holder goes (then the child is killed).
#include <sys/types.h>

#include <string>

namespace sim {

class SerialPortHolder {
 public:
  enum class AS { kCopy, kOtherProgram, kExclusiveWithoutLock };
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
