#include "platform/lock_holder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

namespace platform {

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
    if (major == ::major(file.st_dev) && minor == ::minor(file.st_dev) && inode == file.st_ino && pid > 0) {
      return static_cast<pid_t>(pid);
    }
  }
  return 0;
}

std::string ProcessName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

bool MarkLock(int fd, off_t mark) {
  struct flock byte {};
  byte.l_type = F_RDLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = mark;
  byte.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &byte) == 0;
}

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
    if (std::string(kind) == "OFDLCK" && major == ::major(file.st_dev) && minor == ::minor(file.st_dev) &&
        inode == file.st_ino && start == mark) {
      return true;
    }
  }
  return false;
}

}  // namespace platform
