#pragma once
// A forked child's own mount namespace, where a test mounts what it needs (a disk, its own /etc/fstab) without
// touching the system's mounts: entered directly as root, else through a user namespace of the child's own that
// maps its user. Nothing here allocates, since the child of a test whose threads run may find a heap lock held.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>

namespace test_support {

// False where the system gives this child no mount namespace of its own.
inline bool EnterPrivateMounts() {
  char uidMap[48], gidMap[48];
  const int uidLength = std::snprintf(uidMap, sizeof uidMap, "%u %u 1", ::geteuid(), ::geteuid());
  const int gidLength = std::snprintf(gidMap, sizeof gidMap, "%u %u 1", ::getegid(), ::getegid());
  const auto put = [](const char* file, const char* text, int length) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, text, length) == length;
    if (fd >= 0) ::close(fd);
    return written;
  };
  if (::unshare(CLONE_NEWNS) != 0 &&
      (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny", 4) ||
       !put("/proc/self/uid_map", uidMap, uidLength) || !put("/proc/self/gid_map", gidMap, gidLength))) {
    return false;
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace test_support
