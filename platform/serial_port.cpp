#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/file_descriptor.h"
#include "platform/lock_holder.h"
#include "platform/lock_try.h"
#include "platform/serial_lock_file.h"
#include "platform/ready_wait.h"

namespace platform {
namespace {

struct SPEED {
  std::uint32_t baud;
  speed_t code;
};
constexpr SPEED kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}};

std::optional<speed_t> SpeedCode(std::uint32_t baud) {
  for (const auto& s : kSpeeds) {
    if (s.baud == baud) return s.code;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> SpeedValue(speed_t code) {
  for (const auto& s : kSpeeds) {
    if (s.code == code) return s.baud;
  }
  return std::nullopt;
}

void MakeRaw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                      IXANY | IMAXBEL | IUTF8);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

LINK_RESULT Failure(int error, std::size_t count) {
  if (error == EIO || error == EBADF || error == ENXIO) return {LINK_STATUS::kClosed, count, 0};
  return {LINK_STATUS::kSystemError, count, error};
}

// What a wait that did not come ready means for a transfer that got count bytes far.
LINK_RESULT NotReady(READY_WAIT wait, std::size_t count) {
  if (wait == READY_WAIT::kTimeout) return {LINK_STATUS::kTimeout, count, 0};
  if (wait == READY_WAIT::kStopped) return {LINK_STATUS::kStopped, count, 0};
  return Failure(errno, count);
}

// Another process that has the terminal open on fd while it is in exclusive mode; 0 when none. The mode stays
// on a terminal whose other end (a pseudo-terminal's master) is still open after its holder closed it.
pid_t ExclusiveUser(int fd) {
  int exclusive = 0;
  if (::ioctl(fd, TIOCGEXCL, &exclusive) != 0 || exclusive == 0) return 0;
  return DeviceUser(fd);
}

// The process other than this one that holds the port open on fd, at path, in any way serial programs hold
// one; its flock lock is taken for this open when it is free. None when this open holds the port now (unlocked
// where the system refuses flock for another reason than a holder, as before), or this process holds it already
// through another open.
std::optional<LOCK_HOLDER> HoldPort(int fd, const std::filesystem::path& path,
                                    const std::vector<std::filesystem::path>& lockFolders) {
  enum class WAY { kFlock, kRecordLock, kSeen } way = WAY::kFlock;
  bool locked = false;
  pid_t seen = 0;
  const LOCK_TRY tried = TryLock(
      [&] {
        way = WAY::kFlock;
        locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno == EWOULDBLOCK) return errno;
        way = WAY::kRecordLock;
        if (OthersRecordLock(fd, 0, 0)) return EAGAIN;
        way = WAY::kSeen;
        seen = ExclusiveUser(fd);
        if (seen == 0) seen = SerialLockFileHolder(path, lockFolders);
        return seen != 0 ? EAGAIN : 0;
      },
      [&] {
        if (way == WAY::kFlock) return LockHolder(fd, {LOCK_KIND::kFlock}, kProgramsMark);
        if (way == WAY::kRecordLock) return LockHolder(fd, {LOCK_KIND::kAnyRecord}, kProgramsMark);
        return HolderOf(seen, false);
      });
  // Unmarked, the lock still holds; its holder is told as another program.
  if (locked && tried.error == 0) MarkLock(fd, kProgramsMark);
  if (!tried.holder || tried.holder->pid == ::getpid()) return std::nullopt;
  return tried.holder;
}

// The other process that holds the device at path, which could not be opened: a terminal in exclusive mode
// refuses every open but root's, so it is looked at without opening it. None when it is this process, or none is
// seen.
std::optional<LOCK_HOLDER> ListedHolder(const std::filesystem::path& path,
                                        const std::vector<std::filesystem::path>& lockFolders) {
  const FileDescriptor fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  const LOCK_HOLDER locked = LockHolder(fd.get(), {LOCK_KIND::kFlock}, kProgramsMark);
  if (locked.pid == ::getpid()) return std::nullopt;
  if (locked.pid != 0) return locked;
  pid_t pid = SerialLockFileHolder(path, lockFolders);
  if (pid == 0) pid = DeviceUser(fd.get());
  if (pid == 0) return std::nullopt;
  return HolderOf(pid, false);
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::filesystem::path& path, SERIAL_OPEN_ERROR* error,
                                             const std::vector<std::filesystem::path>& lockFolders) {
  const auto fail = [error](int e, std::optional<LOCK_HOLDER> holder = std::nullopt) -> std::unique_ptr<SerialPort> {
    if (error) *error = {e, std::move(holder)};
    return nullptr;
  };
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    const int e = errno;
    return fail(e, e == EBUSY ? ListedHolder(path, lockFolders) : std::nullopt);
  }
  // The lock goes with the descriptor: the system lets go of it when the port closes or the process ends.
  if (auto holder = HoldPort(fd.get(), path, lockFolders)) return fail(EBUSY, std::move(holder));
  termios t{};
  if (::tcgetattr(fd.get(), &t) != 0) return fail(errno);
  // A lock file another program made since it was looked for keeps the port too.
  pid_t listed = 0;
  std::unique_ptr<SerialLockFile> lockFile = SerialLockFile::Take(path, lockFolders, &listed);
  if (listed != 0) return fail(EBUSY, HolderOf(listed, false));
  if (::ioctl(fd.get(), TIOCEXCL) != 0) return fail(errno);
  MakeRaw(t);
  if (::tcsetattr(fd.get(), TCSANOW, &t) != 0) return fail(errno);
  std::unique_ptr<SerialPort> port(new SerialPort(fd.Release(), path, std::move(lockFile)));
  port->line_ = port->ReadLineLocked();
  return port;
}

SerialPort::~SerialPort() { CloseLocked(); }

bool SerialPort::IsOpen() const {
  std::lock_guard lock(mutex_);
  return fd_ >= 0;
}

void SerialPort::Close() {
  std::lock_guard lock(mutex_);
  CloseLocked();
}

void SerialPort::CloseLocked() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  line_.reset();
  // Once the port is let go: until then the file tells those who ask only lock files that it is held.
  lockFile_.reset();
}

std::optional<SERIAL_LINE> SerialPort::GetLine() const {
  std::lock_guard lock(mutex_);
  return line_;
}

int SerialPort::ProbeLine() const {
  std::lock_guard lock(mutex_);
  termios t{};
  if (fd_ < 0) return EBADF;
  return ::tcgetattr(fd_, &t) == 0 ? 0 : errno;
}

std::optional<SERIAL_LINE> SerialPort::ReadLineLocked() const {
  termios t{};
  if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0) return std::nullopt;
  const auto baud = SpeedValue(::cfgetospeed(&t));
  if (!baud) return std::nullopt;
  SERIAL_LINE line;
  line.baud = *baud;
  if (!(t.c_cflag & PARENB)) {
    line.parity = 'N';
  } else if (t.c_cflag & CMSPAR) {
    line.parity = (t.c_cflag & PARODD) ? 'M' : 'S';
  } else {
    line.parity = (t.c_cflag & PARODD) ? 'O' : 'E';
  }
  switch (t.c_cflag & CSIZE) {
    case CS5: line.dataBits = 5; break;
    case CS6: line.dataBits = 6; break;
    case CS7: line.dataBits = 7; break;
    default: line.dataBits = 8; break;
  }
  if (!(t.c_cflag & CSTOPB)) {
    line.stopBits = STOP_BITS::kOne;
  } else {
    line.stopBits = line.dataBits == 5 ? STOP_BITS::kOnePointFive : STOP_BITS::kTwo;
  }
  return line;
}

bool SerialPort::SetLine(const SERIAL_LINE& line) {
  std::lock_guard lock(mutex_);
  return SetLineLocked(line);
}

bool SerialPort::SetLineLocked(const SERIAL_LINE& line) {
  const auto speed = SpeedCode(line.baud);
  termios t{};
  if (!speed || fd_ < 0 || ::tcgetattr(fd_, &t) != 0) return false;
  if (::cfsetispeed(&t, *speed) != 0 || ::cfsetospeed(&t, *speed) != 0) return false;
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR | CSIZE | CSTOPB);
  switch (line.parity) {
    case 'E': t.c_cflag |= PARENB; break;
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'M': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[std::clamp<int>(line.dataBits, 5, 8) - 5];
  if (line.stopBits != STOP_BITS::kOne) t.c_cflag |= CSTOPB;
  MakeRaw(t);
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  line_ = line;
  return true;
}

bool SerialPort::ApplyMode(std::string_view mode) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return false;
  if (mode.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;
  // A line at a speed the table lacks is read as 9600 only to have a base for the fields the text gives.
  const auto wanted = ParseSerialMode(mode, line_.value_or(SERIAL_LINE{}));
  if (!wanted) return false;
  if (line_ && *line_ == *wanted) return true;
  return SetLineLocked(*wanted);
}

bool SerialPort::DiscardInput() {
  std::lock_guard lock(mutex_);
  return fd_ >= 0 && ::tcflush(fd_, TCIFLUSH) == 0;
}

LINK_RESULT SerialPort::Write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return {LINK_STATUS::kClosed, 0, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return Failure(errno, done);
    if (const READY_WAIT ready = WaitReady(fd_, POLLOUT, deadline); ready != READY_WAIT::kReady) {
      return NotReady(ready, done);
    }
  }
  return {LINK_STATUS::kOk, done, 0};
}

LINK_RESULT SerialPort::Read(std::span<std::uint8_t> into, std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return {LINK_STATUS::kClosed, 0, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n = ::read(fd_, into.data() + done, into.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return {LINK_STATUS::kClosed, done, 0};  // hung up
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return Failure(errno, done);
    if (const READY_WAIT ready = WaitReady(fd_, POLLIN, deadline); ready != READY_WAIT::kReady) {
      return NotReady(ready, done);
    }
  }
  return {LINK_STATUS::kOk, done, 0};
}

}  // namespace platform
