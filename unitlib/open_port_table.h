#pragma once
// The process-wide table of open serial ports: one open port per COM number, shared by every wall and
// every matrix on that number, with the count of its users. A failed open enters nothing (the next use
// tries the device again), and a port that failed is taken out at once, so nobody writes to its
// descriptor after the system has handed the number to another file.
#include <map>
#include <memory>
#include <mutex>

#include "core/singleton.h"

namespace platform {
class SerialPort;
struct SERIAL_OPEN_ERROR;
}

class COpenPortTable : public CSingleton<COpenPortTable> {
 public:
  // The open port of COM<comNumber> with one user more, opening the device (see SerialDevicePath) when the
  // number has none. Null when the device cannot be opened; *error is then its errno (ENODEV for a number
  // that names no port).
  std::shared_ptr<platform::SerialPort> Acquire(unsigned comNumber, platform::SERIAL_OPEN_ERROR* error = nullptr);
  // One user less; at zero the port is closed and leaves the table. True when it was closed; false while
  // users remain, and for a port that is not in the table (any more).
  bool Release(const std::shared_ptr<platform::SerialPort>& port);
  // Closes a port whose line failed and removes it whatever its count; its other users find it closed and
  // acquire the number anew.
  void Discard(const std::shared_ptr<platform::SerialPort>& port);
  // Users of the open port of comNumber; 0 when it has none.
  unsigned UserCount(unsigned comNumber) const;

 private:
  friend class CSingleton<COpenPortTable>;
  COpenPortTable() = default;

  struct ENTRY {
    std::shared_ptr<platform::SerialPort> port;
    unsigned users = 0;
  };
  std::map<unsigned, ENTRY>::iterator FindLocked(const platform::SerialPort* port);

  mutable std::mutex mutex_;
  std::map<unsigned, ENTRY> ports_;
};
