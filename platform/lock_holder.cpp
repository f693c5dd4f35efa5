#include "platform/lock_holder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace platform {

namespace {

// A lock as the system lists it, in /proc/locks and after "lock:" in a descriptor's fdinfo:
// "1: FLOCK  ADVISORY  WRITE 4330 fe:00:10953047 0 EOF", "2: OFDLCK ADVISORY  READ -1 00:1a:3 2053467490 2053467490"
// (an open file description's lock has no process). A process waiting for a lock is listed as "1: -> FLOCK ...",
// and holds nothing.
struct LISTED_LOCK {
  std::string kind;
  long pid = 0;
  unsigned major = 0, minor = 0;
  std::uintmax_t inode = 0;
  std::intmax_t start = 0;
};

std::optional<LISTED_LOCK> ReadLockLine(const std::string& line) {
  char kind[16] = {};
  LISTED_LOCK lock;
  if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %ld %x:%x:%ju %jd", kind, &lock.pid, &lock.major, &lock.minor,
                  &lock.inode, &lock.start) != 6) {
    return std::nullopt;
  }
  lock.kind = kind;
  return lock;
}

bool OfFile(const LISTED_LOCK& lock, const struct stat& file) {
  return lock.major == ::major(file.st_dev) && lock.minor == ::minor(file.st_dev) && lock.inode == file.st_ino;
}

bool IsSought(const LISTED_LOCK& lock, const struct stat& file, LOCK_SOUGHT sought) {
  if (!OfFile(lock, file)) return false;
  switch (sought.kind) {
    case LOCK_KIND::kFlock: return lock.kind == "FLOCK";
    case LOCK_KIND::kRecordAt: return lock.kind == "OFDLCK" && lock.start == sought.at;
    case LOCK_KIND::kAnyRecord: return lock.kind == "POSIX" || lock.kind == "OFDLCK";
  }
  return false;
}

// The numbered entries of a /proc folder (processes, descriptors), in the order the system lists them; false when
// the folder cannot be listed.
template <typename Visit>
bool ForEachNumberedEntry(const std::string& folder, Visit visit) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return false;
  while (const dirent* entry = ::readdir(listing)) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    if (visit(number)) break;
  }
  ::closedir(listing);
  return true;
}

// The character devices process pid has open: each descriptor's number and what it opened. Only a descriptor whose
// path names a device is looked at further, so that one of a file on a network file system that hangs never holds
// the look. False when its descriptors cannot be looked at (another user's process, unless this one is root; one
// that ended).
template <typename Visit>
bool ForEachOpenDevice(pid_t pid, Visit visit) {
  const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd/";
  return ForEachNumberedEntry(descriptors, [&](long descriptor) {
    const std::string link = descriptors + std::to_string(descriptor);
    constexpr std::string_view kDevices = "/dev/";
    char text[kDevices.size()];
    if (::readlink(link.c_str(), text, sizeof text) != static_cast<ssize_t>(sizeof text) ||
        std::string_view(text, sizeof text) != kDevices) {
      return false;
    }
    struct stat open {};
    if (::stat(link.c_str(), &open) != 0 || !S_ISCHR(open.st_mode)) return false;
    return visit(descriptor, open);
  });
}

// The process the system lists for a lock sought: the one that took it (a flock lock, a process's record lock);
// 0 for an open file description's lock, or a process of a PID namespace this one cannot see.
pid_t ListedPid(const struct stat& file, LOCK_SOUGHT sought) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    const auto lock = ReadLockLine(line);
    if (lock && lock->pid > 0 && IsSought(*lock, file, sought)) return static_cast<pid_t>(lock->pid);
  }
  return 0;
}

// The path of the descriptor of process pid through which it holds the lock sought on the file; none when
// it holds none, or its descriptors cannot be looked at. A descriptor's fdinfo lists the locks of its open, each
// naming its file, so no file is looked at (one on a hung network file system would hold the look).
std::optional<std::filesystem::path> HeldThrough(pid_t pid, const struct stat& file, LOCK_SOUGHT sought) {
  const std::string process = "/proc/" + std::to_string(pid);
  std::optional<std::filesystem::path> held;
  ForEachNumberedEntry(process + "/fdinfo", [&](long descriptor) {
    const std::string number = std::to_string(descriptor);
    std::ifstream info(process + "/fdinfo/" + number);
    std::string line;
    while (std::getline(info, line)) {
      if (line.rfind("lock:", 0) != 0) continue;
      const auto lock = ReadLockLine(line.substr(5));
      if (!lock || !IsSought(*lock, file, sought)) continue;
      std::error_code ignored;
      held = std::filesystem::read_symlink(process + "/fd/" + number, ignored);
      return true;
    }
    return false;
  });
  return held;
}

// The pseudo-terminal number of an open of the terminals' multiplexer (/dev/ptmx) that fdinfo shows ("tty-index:\t3").
std::optional<unsigned> MasterOf(const std::string& fdinfo) {
  std::ifstream info(fdinfo);
  std::string line;
  while (std::getline(info, line)) {
    unsigned index = 0;
    if (std::sscanf(line.c_str(), "tty-index: %u", &index) == 1) return index;
  }
  return std::nullopt;
}

}  // namespace

LOCK_HOLDER HolderOf(pid_t pid, bool copy) {
  if (pid == 0) return LOCK_HOLDER{0, copy, "", std::nullopt, {}};
  return LOCK_HOLDER{pid, copy, ProcessName(pid), ProcessOwner(pid), {}};
}

LOCK_HOLDER LockHolder(int fd, LOCK_SOUGHT sought, off_t mark) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return {};
  const bool copy = LockMarked(fd, mark);
  const pid_t listed = ListedPid(file, sought);
  std::vector<pid_t> holders;
  std::optional<std::filesystem::path> held;
  if (listed > 0 && (held = HeldThrough(listed, file, sought))) holders.push_back(listed);
  ForEachNumberedEntry("/proc", [&](long pid) {
    if (pid == listed) return false;
    auto through = HeldThrough(static_cast<pid_t>(pid), file, sought);
    if (!through) return false;
    if (holders.empty()) held = std::move(through);
    holders.push_back(static_cast<pid_t>(pid));
    return false;
  });
  if (holders.empty()) return HolderOf(listed > 0 && ProcessLives(listed) ? listed : 0, copy);
  LOCK_HOLDER found = HolderOf(holders.front(), copy);
  found.file = held.value_or(std::filesystem::path());
  found.others.assign(holders.begin() + 1, holders.end());
  return found;
}

pid_t DeviceUser(int fd) {
  struct stat device {};
  if (::fstat(fd, &device) != 0 || !S_ISCHR(device.st_mode)) return 0;
  // A pseudo-terminal's own terminal (majors 136 to 143), by its number.
  const unsigned major = ::major(device.st_rdev);
  const bool pseudo = major >= 136 && major < 144;
  const unsigned terminal = (major - 136) * 256 + ::minor(device.st_rdev);
  const dev_t multiplexer = ::makedev(5, 2);
  pid_t user = 0;
  ForEachNumberedEntry("/proc", [&](long pid) {
    if (pid == ::getpid()) return false;
    const std::string fdinfo = "/proc/" + std::to_string(pid) + "/fdinfo/";
    bool opened = false, otherEnd = false;
    ForEachOpenDevice(static_cast<pid_t>(pid), [&](long descriptor, const struct stat& open) {
      if (open.st_rdev == device.st_rdev) opened = true;
      if (pseudo && open.st_rdev == multiplexer && MasterOf(fdinfo + std::to_string(descriptor)) == terminal) {
        otherEnd = true;
      }
      return otherEnd;
    });
    if (opened && !otherEnd) user = static_cast<pid_t>(pid);
    return user != 0;
  });
  return user;
}

std::optional<bool> HasDeviceOpen(pid_t pid, dev_t device) {
  bool opened = false;
  if (!ForEachOpenDevice(pid, [&](long, const struct stat& open) { return opened = open.st_rdev == device; })) {
    return std::nullopt;
  }
  return opened;
}

bool ProcessLives(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string ProcessName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::optional<uid_t> ProcessOwner(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  // Its real user, whose processes it may be sent signals by ("Uid:\t1000\t1000\t1000\t1000"); the folder's
  // owner is root for a process that may not be looked into.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    unsigned long uid = 0;
    if (std::sscanf(line.c_str(), "Uid: %lu", &uid) == 1) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

int LockByte(int fd, off_t at, short type) {
  struct flock byte {};
  byte.l_type = type;
  byte.l_whence = SEEK_SET;
  byte.l_start = at;
  byte.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &byte);
}

bool OthersRecordLock(int fd, off_t at, off_t length) {
  struct flock asked {};
  asked.l_type = F_WRLCK;
  asked.l_whence = SEEK_SET;
  asked.l_start = at;
  asked.l_len = length;
  return ::fcntl(fd, F_OFD_GETLK, &asked) == 0 && asked.l_type != F_UNLCK;
}

bool MarkLock(int fd, off_t mark) { return LockByte(fd, mark, F_RDLCK) == 0; }

bool LockMarked(int fd, off_t mark) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return false;
  std::ifstream locks("/proc/locks");
  std::string line;
  // Its process is not listed, only its file.
  while (std::getline(locks, line)) {
    const auto lock = ReadLockLine(line);
    if (lock && lock->kind == "OFDLCK" && OfFile(*lock, file) && lock->start == mark) return true;
  }
  return false;
}

}  // namespace platform
