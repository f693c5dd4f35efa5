#pragma once
// A local serial port on termios. The port is opened exclusively, never as the controlling terminal, and
// put in raw mode at once (no echo, no line editing, no signal characters, no output processing, no flow
// control), keeping the speed and framing the line had. Waits are poll-based with a deadline per call.
// Every operation takes the port's own lock, so one thread's write never interleaves with another's.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/byte_link.h"
#include "platform/lock_holder.h"
#include "platform/serial_lock_file.h"
#include "platform/serial_mode.h"

namespace platform {

// Why a port did not open: the system's errno, and the process that holds the port (EBUSY), when that is why.
struct SERIAL_OPEN_ERROR {
  int error = 0;
  std::optional<LOCK_HOLDER> holder;
};

class SerialPort : public IByteLink {
 public:
  // Opens the device at path (which must exist and be a terminal). Null on failure, with why in *error. An open
  // port holds a flock lock on the device for as long as it is open, marked as this program's
  // (platform/lock_holder.h), puts the terminal in exclusive mode and holds the serial convention's lock file for
  // it in the first of lockFolders this user may write in (none where it may write in none; see
  // platform/serial_lock_file.h). A port another process holds in any of the ways serial programs hold one is
  // closed again at once, never written, whoever runs this (root passes the exclusive mode), and *error names that
  // process where it can be seen: its flock lock (a copy of this program or any other program), a record lock
  // anywhere on it (fcntl, lockf), its exclusive mode while another process has it open, or its live lock file in
  // one of lockFolders. A port this process holds already through another open (two port numbers that name one
  // device) opens, or fails, as the exclusive mode decides.
  static std::unique_ptr<SerialPort> Open(const std::filesystem::path& path, SERIAL_OPEN_ERROR* error = nullptr,
                                          const std::vector<std::filesystem::path>& lockFolders = SerialLockFolders());
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  bool IsOpen() const;
  // Closes the descriptor and then removes the lock file; every later operation answers kClosed (or false). The
  // descriptor number may be reused by the system at once, which is why nothing keeps it outside this object.
  void Close();

  // The line's speed and framing as read when the port opened and as set since (no call to the system);
  // nullopt when closed or when the system reported a speed it has no number for.
  std::optional<SERIAL_LINE> GetLine() const;
  // Sets speed and framing at once (output still queued is not waited for). False when closed, for a
  // speed the system does not support, or when the system refuses.
  bool SetLine(const SERIAL_LINE& line);
  // Applies a mode string over the line's settings and writes them only when speed, parity, data bits or
  // stop bits differ from those GetLine gives: an unchanged setting costs no call to the system, so it
  // works on a line that has hung up too (the write that follows finds that out). Empty text: true without
  // touching the line. False for a text that does not parse (the line keeps its settings) or when the port
  // is closed or refuses.
  bool ApplyMode(std::string_view mode);
  // Asks the system for the line's settings: 0 when it answers, else its errno (EBADF when closed). A line
  // that hung up fails this.
  int ProbeLine() const;
  // Discards input that arrived and was not read; output still queued for the line is kept.
  bool DiscardInput();

  LINK_RESULT Write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override;
  LINK_RESULT Read(std::span<std::uint8_t> into, std::chrono::milliseconds timeout) override;

 private:
  SerialPort(int fd, std::filesystem::path path, std::unique_ptr<SerialLockFile> lockFile)
      : fd_(fd), path_(std::move(path)), lockFile_(std::move(lockFile)) {}
  std::optional<SERIAL_LINE> ReadLineLocked() const;
  bool SetLineLocked(const SERIAL_LINE& line);
  void CloseLocked();

  mutable std::mutex mutex_;
  int fd_ = -1;
  std::optional<SERIAL_LINE> line_;
  std::filesystem::path path_;
  std::unique_ptr<SerialLockFile> lockFile_;
};

}  // namespace platform
