#include "platform/lock_holder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

namespace {

bool SameFile(const struct stat& file, unsigned major, unsigned minor, std::uintmax_t inode) {
  return major == ::major(file.st_dev) && minor == ::minor(file.st_dev) && inode == file.st_ino;
}

// The numbered entries of a /proc folder (processes, descriptors), in the order the system lists them.
template <typename Visit>
void ForEachNumberedEntry(const std::string& folder, Visit visit) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    if (visit(number)) break;
  }
  ::closedir(listing);
}

// Whether the descriptor's fdinfo shows an open file description's lock on the file starting at start:
// "lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:10953047 2147483647 2147483647".
bool ShowsOpenFileLock(const std::string& fdinfo, const struct stat& file, off_t start) {
  std::ifstream info(fdinfo);
  std::string line;
  while (std::getline(info, line)) {
    char kind[16] = {};
    unsigned major = 0, minor = 0;
    std::uintmax_t inode = 0;
    std::intmax_t from = 0;
    if (std::sscanf(line.c_str(), "lock: %*d: %15s %*s %*s %*d %x:%x:%ju %jd", kind, &major, &minor, &inode,
                    &from) != 5) {
      continue;
    }
    if (std::string(kind) == "OFDLCK" && SameFile(file, major, minor, inode) && from == start) return true;
  }
  return false;
}

}  // namespace

pid_t FlockHolder(int fd) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return 0;
  std::ifstream locks("/proc/locks");
  std::string line;
  // "1: FLOCK  ADVISORY  WRITE 4330 fe:00:10953047 0 EOF"; a process waiting for a lock is listed as
  // "1: -> FLOCK ...", and holds nothing.
  while (std::getline(locks, line)) {
    char kind[16] = {};
    long pid = 0;
    unsigned major = 0, minor = 0;
    std::uintmax_t inode = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %ld %x:%x:%ju", kind, &pid, &major, &minor, &inode) != 5) continue;
    if (std::string(kind) != "FLOCK") continue;
    if (SameFile(file, major, minor, inode) && pid > 0) return static_cast<pid_t>(pid);
  }
  return 0;
}

pid_t OpenFileLockHolder(int fd, off_t start) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return 0;
  pid_t holder = 0;
  // Only a descriptor of the file itself is read: its fdinfo lists the locks of its open.
  ForEachNumberedEntry("/proc", [&](long pid) {
    const std::string process = "/proc/" + std::to_string(pid);
    ForEachNumberedEntry(process + "/fd", [&](long descriptor) {
      struct stat opened {};
      const std::string number = std::to_string(descriptor);
      if (::stat((process + "/fd/" + number).c_str(), &opened) != 0 || opened.st_dev != file.st_dev ||
          opened.st_ino != file.st_ino) {
        return false;
      }
      if (ShowsOpenFileLock(process + "/fdinfo/" + number, file, start)) holder = static_cast<pid_t>(pid);
      return holder != 0;
    });
    return holder != 0;
  });
  return holder;
}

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

bool MarkLock(int fd, off_t mark) { return LockByte(fd, mark, F_RDLCK) == 0; }

bool LockMarked(int fd, off_t mark) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return false;
  std::ifstream locks("/proc/locks");
  std::string line;
  // "2: OFDLCK ADVISORY  READ -1 00:1a:3 2053467490 2053467490"; its process is not listed, only its file.
  while (std::getline(locks, line)) {
    char kind[16] = {};
    unsigned major = 0, minor = 0;
    std::uintmax_t inode = 0;
    long long start = -1;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %*s %x:%x:%ju %lld", kind, &major, &minor, &inode, &start) != 5) {
      continue;
    }
    if (std::string(kind) == "OFDLCK" && SameFile(file, major, minor, inode) && start == mark) return true;
  }
  return false;
}

}  // namespace platform
