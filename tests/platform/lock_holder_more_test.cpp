// Naming the holder of an open file's record lock, which the system lists without a process; a lock of
// another file with the same inode number on another device is not the file's; a look that asks no file system;
// the devices a process has open; the user of a process.
#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_descriptor.h"
#include "asked_file_system.h"
#include "platform/lock_holder.h"
#include "test_support.h"
#include "waiting_child.h"

namespace lock_holder_more_test {

namespace fs = std::filesystem;

constexpr off_t kByte = 0x7FFFFFFF;

bool LockByte(int fd, off_t byte) { return platform::LockByte(fd, byte, F_WRLCK) == 0; }

using test_support::WaitingChild;

// A child's setup that takes lock on path, which the child then holds until it is killed.
template <typename Lock>
auto Locking(const fs::path& path, Lock lock) {
  return [path, lock] {
    const int fd = ::open(path.c_str(), O_RDWR);
    return fd >= 0 && lock(fd);
  };
}

void End(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

pid_t HolderAt(int fd, off_t byte) {
  return platform::LockHolder(fd, {platform::LOCK_KIND::kRecordAt, byte}, byte).pid;
}

pid_t FlockHolder(int fd) { return platform::LockHolder(fd, {platform::LOCK_KIND::kFlock}, platform::kProgramsMark).pid; }

TEST(OpenFileLockHolder, NamesTheHolderThroughAnotherNameOfTheFileOnlyForItsByteAndNobodyOnceItWasKilled) {
  test_support::TempFolder temp;
  const fs::path file = temp.Path() / "store";
  test_support::WriteBytes(file, "");
  fs::create_symlink(file, temp.Path() / "link");
  fs::create_hard_link(file, temp.Path() / "hard");

  std::optional<WaitingChild> child(std::in_place,
                                    Locking(temp.Path() / "link", [](int fd) { return LockByte(fd, kByte); }));
  ASSERT_GT(child->Pid(), 0);
  const platform::FileDescriptor asked(::open((temp.Path() / "hard").c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_GE(asked.get(), 0);
  EXPECT_FALSE(LockByte(asked.get(), kByte));
  EXPECT_EQ(HolderAt(asked.get(), kByte), child->Pid());
  EXPECT_EQ(platform::LockHolder(asked.get(), {platform::LOCK_KIND::kRecordAt, kByte}, kByte).file,
            fs::canonical(temp.Path() / "store"))
      << "the file as the holder named it";
  EXPECT_EQ(HolderAt(asked.get(), kByte - 1), 0) << "another byte is nobody's";

  child.reset();
  EXPECT_EQ(HolderAt(asked.get(), kByte), 0);
  EXPECT_TRUE(LockByte(asked.get(), kByte));
  EXPECT_EQ(HolderAt(asked.get(), kByte), ::getpid());
}

// A record lock anywhere in the file, a process's (lockf) or an open file description's, names its holder.
TEST(AnyRecordLockHolder, IsNamedWhateverTheLockAndNobodyForAFlockLock) {
  test_support::TempFolder temp;
  const fs::path file = temp.Path() / "port";
  test_support::WriteBytes(file, "");
  const struct {
    const char* what;
    bool (*lock)(int);
    bool named;
  } cases[] = {
      {"lockf", [](int fd) { return ::lockf(fd, F_TLOCK, 0) == 0; }, true},
      {"an open file's lock", [](int fd) { return LockByte(fd, 64); }, true},
      {"flock", [](int fd) { return ::flock(fd, LOCK_EX) == 0; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WaitingChild child(Locking(file, c.lock));
    ASSERT_GT(child.Pid(), 0);
    const platform::FileDescriptor asked(::open(file.c_str(), O_RDWR | O_CLOEXEC));
    EXPECT_EQ(platform::LockHolder(asked.get(), {platform::LOCK_KIND::kAnyRecord}, platform::kProgramsMark).pid,
              c.named ? child.Pid() : 0);
  }
}

// The process that has a character device open, not the one that has the other end of a pseudo-terminal, nor this
// one.
TEST(DeviceUser, IsAnotherProcessThatHasTheDeviceOpenButNotTheLinesOtherEnd) {
  int master = -1, terminal = -1;
  char name[64] = {};
  ASSERT_EQ(::openpty(&master, &terminal, name, nullptr, nullptr), 0);
  const platform::FileDescriptor masterFd(master), terminalFd(terminal);
  EXPECT_EQ(platform::DeviceUser(terminal), 0) << "this process has both ends";
  std::optional<WaitingChild> user(std::in_place, Locking(name, [master](int) { return ::close(master) == 0; }));
  ASSERT_GT(user->Pid(), 0);
  EXPECT_EQ(platform::DeviceUser(terminal), user->Pid());
  user.reset();
  EXPECT_EQ(platform::DeviceUser(terminal), 0);

  // Another process with both ends is the line, whichever of its descriptors comes first; this one, which has only
  // the terminal, is not asked about.
  for (const bool terminalFirst : {false, true}) {
    SCOPED_TRACE(terminalFirst ? "its terminal's descriptor first" : "its master's descriptor first");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t line = ::fork();
    if (line == 0) {
      int otherMaster = -1, otherTerminal = -1;
      char otherName[64] = {};
      if (::openpty(&otherMaster, &otherTerminal, otherName, nullptr, nullptr) != 0) ::_exit(1);
      if (terminalFirst && (::fcntl(otherMaster, F_DUPFD, otherTerminal + 100) < 0 || ::close(otherMaster) != 0)) {
        ::_exit(1);
      }
      (void)!::write(ready[1], otherName, sizeof otherName);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char lineName[64] = {};
    const bool made = ::read(ready[0], lineName, sizeof lineName) == sizeof lineName;
    ::close(ready[0]);
    const platform::FileDescriptor opened(made ? ::open(lineName, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1);
    const pid_t seen = platform::DeviceUser(opened.get());
    End(line);
    ASSERT_GE(opened.get(), 0);
    EXPECT_EQ(seen, 0);
  }

  test_support::TempFolder temp;
  test_support::WriteBytes(temp.Path() / "plain", "");
  const platform::FileDescriptor plain(::open((temp.Path() / "plain").c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(platform::DeviceUser(plain.get()), 0) << "a file is no device";
}

// Only a descriptor whose path names a device is looked at further (a file's on a network file system that hangs
// would hold the look otherwise): a process that has a device open through a device file elsewhere is not seen.
TEST(HasDeviceOpen, LooksOnlyThroughDescriptorsThatNameADevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes devices";
  // A device few programs open; a terminal's cannot be opened but through its own file system.
  const fs::path device = "/dev/full";
  struct stat full {};
  if (::stat(device.c_str(), &full) != 0 || !S_ISCHR(full.st_mode)) GTEST_SKIP() << "no /dev/full here";
  test_support::TempFolder temp;
  const fs::path elsewhere = temp.Path() / "full";
  ASSERT_EQ(::mknod(elsewhere.c_str(), S_IFCHR | 0600, full.st_rdev), 0);
  for (const fs::path& opened : {elsewhere, device}) {
    SCOPED_TRACE(opened);
    const WaitingChild user([&](int ready) {
      for (int fd = 0; fd < 1024; ++fd) {
        if (fd != ready) ::close(fd);
      }
      return ::open(opened.c_str(), O_WRONLY) >= 0;
    });
    ASSERT_GT(user.Pid(), 0);
    EXPECT_EQ(platform::HasDeviceOpen(user.Pid(), full.st_rdev), opened == device);
  }
}

// Whether a process has a device open is told only where its descriptors may be looked at: not for another user's
// process (unless this one is root), nor for one that ended.
TEST(HasDeviceOpen, IsUnknownWhereTheProcessCannotBeLookedAt) {
  int master = -1, terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  const platform::FileDescriptor masterFd(master), terminalFd(terminal);
  struct stat device {};
  ASSERT_EQ(::fstat(terminal, &device), 0);
  EXPECT_EQ(platform::HasDeviceOpen(::getpid(), device.st_rdev), true);
  EXPECT_EQ(platform::HasDeviceOpen(::getpid(), ::makedev(1, 1)), false);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  EXPECT_EQ(platform::HasDeviceOpen(ended, device.st_rdev), std::nullopt);
  if (::geteuid() != 0) return;
  // Root's process, asked by another user.
  const pid_t root = ::getpid();
  const pid_t other = ::fork();
  if (other == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(platform::HasDeviceOpen(root, device.st_rdev) == std::nullopt ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Two fresh file systems number their first files alike: a lock on one is not named for the other.
TEST(LockHolderOfAFile, IsMatchedByDeviceAndInode) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  test_support::TempFolder temp;
  const fs::path one = temp.Path() / "one";
  const fs::path two = temp.Path() / "two";
  fs::create_directory(one);
  fs::create_directory(two);
  // The mounts are a child's own, and go with it.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", one.c_str(), "tmpfs", 0, nullptr) != 0 || ::mount("tmpfs", two.c_str(), "tmpfs", 0, nullptr) != 0) {
      ::_exit(10);
    }
    test_support::WriteBytes(one / "lock", "");
    test_support::WriteBytes(two / "lock", "");
    struct stat first {}, second {};
    if (::stat((one / "lock").c_str(), &first) != 0 || ::stat((two / "lock").c_str(), &second) != 0 ||
        first.st_ino != second.st_ino || first.st_dev == second.st_dev) {
      ::_exit(11);
    }
    // The flocking child ends with the look, before this one does.
    const int verdict = [&] {
      const WaitingChild flocking(Locking(one / "lock", [](int fd) { return ::flock(fd, LOCK_EX) == 0; }));
      const int asked = ::open((two / "lock").c_str(), O_RDWR);
      const int locked = ::open((one / "lock").c_str(), O_RDWR);
      if (flocking.Pid() <= 0 || asked < 0 || locked < 0) return 12;
      if (FlockHolder(locked) != flocking.Pid()) return 13;
      if (FlockHolder(asked) != 0) return 14;
      return 0;
    }();
    ::_exit(verdict);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_NE(WEXITSTATUS(status), 10) << "no private mounts here";
  ASSERT_NE(WEXITSTATUS(status), 11) << "the two files are not numbered alike";
  EXPECT_NE(WEXITSTATUS(status), 13) << "the holder of the file is not named";
  EXPECT_NE(WEXITSTATUS(status), 14) << "the other file's holder is named for a file of the same inode number";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A look for a lock's holders reads the system's listings of their descriptors and asks no file system about their
// files: one whose server stopped answering (a network file system) would hold the look, and with it the start.
TEST(LockHolderLook, AsksNoFileSystemAboutTheFilesTheHoldersHaveOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file system is mounted, which needs root";
  if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "the system serves no FUSE file systems";
  test_support::TempFolder temp;
  const test_support::AskedFileSystem served(temp.Path() / "served");
  if (!served.Mounted()) GTEST_SKIP() << "the system mounts no FUSE file system here";
  const fs::path folder = temp.Path() / "folder";
  fs::create_directory(folder);
  // Its file on the file system comes before the locked folder among its descriptors.
  const WaitingChild holder([&] {
    if (::open(served.File().c_str(), O_RDONLY) < 0) return false;
    const int locked = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    return locked >= 0 && ::flock(locked, LOCK_EX) == 0;
  });
  ASSERT_GT(holder.Pid(), 0);
  const platform::FileDescriptor asked(::open(folder.c_str(), O_PATH | O_CLOEXEC));
  EXPECT_EQ(FlockHolder(asked.get()), holder.Pid());
  EXPECT_FALSE(served.AskedBy(::gettid())) << "the look asked the file system about a holder's file";
  // The file system answers a look at its file.
  struct stat file {};
  EXPECT_EQ(::stat(served.File().c_str(), &file), 0);
  EXPECT_TRUE(served.AskedBy(::gettid()));
}

TEST(ProcessOwner, IsTheProcesssUserAndNoneOnceItEnded) {
  EXPECT_EQ(platform::ProcessOwner(::getpid()), ::getuid());
  if (::geteuid() == 0) {
    // Another user's process, which its user keeps from being looked into.
    const WaitingChild other([] { return ::setuid(65534) == 0; });
    EXPECT_GT(other.Pid(), 0);
    EXPECT_EQ(platform::ProcessOwner(other.Pid()), 65534u);
  }
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(platform::ProcessOwner(child), std::nullopt);
}

}  // namespace lock_holder_more_test
