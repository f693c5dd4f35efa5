// One program per store: the work folder's lock and the store's own, which a second folder reaching the same
// store by a link meets, which holds where the folder cannot be locked, and which a file system without record
// locks refuses; the refusal's words for the holder's user and for a holder this process cannot see.
#include "server/store_lock.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "script_holding_folder.h"
#include "store_holding_child.h"
#include "test_support.h"
#include "waiting_child.h"

namespace store_lock_test {
// A file system without record locks, for the tests that ask for one: the store's lock fails as there.
bool g_noRecordLocks = false;
}  // namespace store_lock_test

// Every fcntl of this test program comes here and goes on to the system's, but the record locks of a test
// that plays a file system without them.
extern "C" int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (store_lock_test::g_noRecordLocks && command == F_OFD_SETLK) {
    errno = ENOLCK;
    return -1;
  }
  using Fcntl = int (*)(int, int, ...);
  static const auto system = reinterpret_cast<Fcntl>(::dlsym(RTLD_NEXT, "fcntl"));
  return system(fd, command, argument);
}
// The same, where a caller is built with 64-bit file offsets.
extern "C" int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return fcntl(fd, command, argument);
}

namespace store_lock_test {

namespace fs = std::filesystem;

// What a child reports of its look: its exit code's meaning is the test's.
int RunInChild(const std::function<int()>& look) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(look());
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

using HoldingChild = test_support::StoreHoldingChild;
using test_support::ScriptHoldingFolder;
using test_support::WaitingChild;

class StoreLockTest : public ::testing::Test {
 protected:
  // A work folder with a store of its own.
  fs::path Folder(const std::string& name) {
    const fs::path folder = temp.Path() / name;
    fs::create_directory(folder);
    return folder;
  }
  fs::path FolderWithStore(const std::string& name) {
    const fs::path folder = Folder(name);
    test_support::WriteBytes(folder / "Resource.db", "");
    return folder;
  }

  test_support::TempFolder temp;
};

TEST_F(StoreLockTest, AStoreReachedThroughAnotherFolderByALinkIsRefusedNamingItsHolder) {
  const fs::path first = FolderWithStore("first");
  const HoldingChild holder(first);
  ASSERT_GT(holder.Pid(), 0);
  const fs::path symbolic = Folder("symbolic");
  fs::create_symlink(first / "Resource.db", symbolic / "Resource.db");
  const fs::path hard = Folder("hard");
  fs::create_hard_link(first / "Resource.db", hard / "Resource.db");
  // The store of another folder is told as a link to the held one.
  const fs::path held = fs::canonical(first / "Resource.db");
  for (const auto& [folder, linkedTo] : {std::pair{first, fs::path()}, {symbolic, held}, {hard, held}}) {
    SCOPED_TRACE(folder);
    const StoreLock second(folder, folder / "Resource.db");
    ASSERT_TRUE(second.Refusal());
    EXPECT_TRUE(second.Refusal()->held);
    EXPECT_EQ(second.Refusal()->holder.pid, holder.Pid());
    EXPECT_EQ(second.Refusal()->holder.name, "test_server");
    EXPECT_TRUE(second.Refusal()->holder.copy);
    EXPECT_EQ(second.Refusal()->linkedTo, linkedTo);
    EXPECT_FALSE(second.HeldStore());
  }
  // A folder with a store of its own runs beside it.
  const fs::path other = FolderWithStore("other");
  const StoreLock beside(other, other / "Resource.db");
  EXPECT_FALSE(beside.Refusal());
  EXPECT_EQ(beside.HeldStore(), platform::FileIdAt(other / "Resource.db"));
}

// A folder's first start: no store to lock until the start has made it.
TEST_F(StoreLockTest, AStoreMadeByTheStartIsHeldOnceItIsThere) {
  const fs::path folder = Folder("work");
  fs::create_directory(temp.Path() / "second");
  fs::create_symlink(folder / "Resource.db", temp.Path() / "second" / "Resource.db");
  StoreLock lock(folder, folder / "Resource.db");
  EXPECT_FALSE(lock.Refusal());
  EXPECT_FALSE(lock.HeldStore());
  test_support::WriteBytes(folder / "Resource.db", "");
  lock.HoldStore();
  EXPECT_FALSE(lock.Refusal());
  EXPECT_EQ(lock.HeldStore(), platform::FileIdAt(folder / "Resource.db"));
  EXPECT_EQ(RunInChild([&] {
              const StoreLock second(temp.Path() / "second", temp.Path() / "second" / "Resource.db");
              return second.Refusal() && second.Refusal()->holder.pid == ::getppid() ? 0 : 1;
            }),
            0);
}

// A folder its user may enter and write but not list cannot be locked: the store's own lock keeps a second start
// out; where the store cannot be locked either, the start is refused saying why.
TEST_F(StoreLockTest, AFolderThatCannotBeLockedLeavesItToTheStoresLockAndNeitherIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "the folder is given to another user, which needs root";
  constexpr uid_t kNobody = 65534;
  const fs::path folder = FolderWithStore("unlisted");
  ASSERT_EQ(::chown(temp.Path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown((folder / "Resource.db").c_str(), kNobody, kNobody), 0);
  fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec, fs::perm_options::replace);
  const fs::path store = folder / "Resource.db";
  // 0: went ahead holding the store; 4: went ahead on the folder's lock alone; 1: refused, held by the test's
  // first child; 2: refused, no lock; 3: otherwise.
  // The first child keeps its start's locks until it is killed.
  std::optional<StoreLock> kept;
  const auto start = [&](pid_t holder) {
    // A process that gave up root is looked into by its new user only once it says so, as a program started
    // by that user is.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0) return 3;
    const StoreLock& lock = kept.emplace(folder, store);
    if (!lock.Refusal()) return lock.HeldStore() ? 0 : 4;
    if (lock.Refusal()->held) return lock.Refusal()->holder.pid == holder ? 1 : 3;
    return lock.Refusal()->folderError == EACCES && lock.Refusal()->storeError == ENOLCK ? 2 : 3;
  };
  {
    const WaitingChild first([&] { return start(0) == 0; });
    EXPECT_GT(first.Pid(), 0) << "the first start goes ahead on the store's lock alone";
    EXPECT_EQ(RunInChild([&] { return start(first.Pid()); }), 1) << "the second is refused, naming the first";
  }

  g_noRecordLocks = true;
  EXPECT_EQ(RunInChild([&] { return start(0); }), 2);
  g_noRecordLocks = false;
  // The folder's lock alone keeps a second start out where the store cannot be locked.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  g_noRecordLocks = true;
  EXPECT_EQ(RunInChild([&] { return start(0); }), 4);
  g_noRecordLocks = false;
}

// A work folder a script holds is refused naming the process that holds it now, by its own name, as another
// program.
TEST_F(StoreLockTest, AFolderAScriptHoldsIsRefusedNamingTheProcessThatHoldsIt) {
  const fs::path folder = FolderWithStore("scripted");
  const ScriptHoldingFolder script(folder);
  ASSERT_GT(script.Pid(), 0);
  const StoreLock second(folder, folder / "Resource.db");
  ASSERT_TRUE(second.Refusal());
  EXPECT_EQ(second.Refusal()->holder.pid, script.Pid());
  EXPECT_EQ(second.Refusal()->holder.name, "wall-script");
  EXPECT_FALSE(second.Refusal()->holder.copy);
}

// The work folders and stores of the tests as other users see them: the test's folder may be entered by all.
class StoreLockOfUsers : public StoreLockTest {
 protected:
  static constexpr uid_t kNobody = 65534;
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the store is asked as another user, which needs root";
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                     fs::perms::group_read | fs::perms::others_read);
  }
  // Another program of that user's: without the descriptors of this test's locks, which a forked child shares (and
  // so holds the locks through), but keep. A process that gave up root is looked into by its new user only once it
  // says so, as a program started by that user is.
  static bool BecomeNobody(int keep = -1) {
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != keep) ::close(fd);
    }
    return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && ::prctl(PR_SET_DUMPABLE, 1) == 0;
  }
};

// Another user's script that holds a work folder cannot be looked into: it is not named by the flock command
// that took the lock and has ended, but told as a process that cannot be seen.
TEST_F(StoreLockOfUsers, AFolderAnotherUsersScriptHoldsIsNotToldAsTheEndedCommand) {
  const fs::path folder = FolderWithStore("scripted");
  const ScriptHoldingFolder script(folder);
  ASSERT_GT(script.Pid(), 0);
  EXPECT_EQ(RunInChild([&] {
              if (!BecomeNobody()) return 3;
              const StoreLock second(folder, folder / "Resource.db");
              return second.Refusal() && second.Refusal()->held && second.Refusal()->holder.pid == 0 ? 0 : 1;
            }),
            0);
}

// A store this user may read but not write is held with a read lock, which keeps out a start that would write it
// and one that may only read it too: each through another folder whose store is a link to it is refused naming the
// first.
TEST_F(StoreLockOfUsers, AStoreThisUserMayOnlyReadIsHeld) {
  const fs::path folder = FolderWithStore("readable");
  fs::permissions(folder / "Resource.db", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::others_read, fs::perm_options::replace);
  const fs::path other = Folder("other");
  fs::permissions(other, fs::perms::all, fs::perm_options::replace);
  fs::create_symlink(folder / "Resource.db", other / "Resource.db");
  // The child keeps its lock until it is killed.
  std::optional<StoreLock> kept;
  const WaitingChild first([&](int ready) {
    if (!BecomeNobody(ready)) return false;
    const StoreLock& lock = kept.emplace(folder, folder / "Resource.db");
    return !lock.Refusal() && lock.HeldStore() == platform::FileIdAt(folder / "Resource.db");
  });
  ASSERT_GT(first.Pid(), 0) << "the store this user may only read is held";
  EXPECT_EQ(RunInChild([&] {
              const StoreLock second(other, other / "Resource.db");
              return second.Refusal() && second.Refusal()->held && second.Refusal()->holder.pid == first.Pid() ? 0 : 1;
            }),
            0)
      << "a second start through a link is refused, naming the first";
  EXPECT_EQ(RunInChild([&] {
              if (!BecomeNobody()) return 3;
              const StoreLock second(other, other / "Resource.db");
              return second.Refusal() && second.Refusal()->held && second.Refusal()->holder.pid == first.Pid() ? 0 : 1;
            }),
            0)
      << "so is one that may only read it too";
}

// A store this user may not open at all, because another user's program holds it (root's store reached through
// a link, or in a folder this user may enter but not list), is refused as held by that program, whose process this
// user cannot see, not left to the start to tell as a store it has no rights to; once nobody holds it, it is.
TEST_F(StoreLockOfUsers, AStoreThisUserMayNotOpenIsRefusedWhileAnotherUsersProgramHoldsIt) {
  const fs::path unlisted = FolderWithStore("unlisted");
  fs::permissions(unlisted / "Resource.db", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  fs::permissions(unlisted, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::replace);
  const fs::path mine = Folder("mine");
  ASSERT_EQ(::chown(mine.c_str(), kNobody, kNobody), 0);
  fs::create_symlink(unlisted / "Resource.db", mine / "Resource.db");
  std::optional<StoreLock> held(std::in_place, unlisted, unlisted / "Resource.db");
  ASSERT_FALSE(held->Refusal());
  // 0: refused as held by a copy of the program it cannot see, told as a link to the store when it is one;
  // 1: refused otherwise; 2: not refused.
  const auto start = [&](const fs::path& folder, const fs::path& linkedTo) {
    return RunInChild([&] {
      if (!BecomeNobody()) return 3;
      const StoreLock lock(folder, folder / "Resource.db");
      if (!lock.Refusal()) return 2;
      const STORE_REFUSAL& refusal = *lock.Refusal();
      return refusal.held && refusal.holder.pid == 0 && refusal.holder.copy && refusal.linkedTo == linkedTo ? 0 : 1;
    });
  };
  EXPECT_EQ(start(mine, fs::canonical(unlisted / "Resource.db")), 0);
  EXPECT_EQ(start(unlisted, fs::path()), 0);
  held.reset();
  EXPECT_EQ(start(mine, {}), 2);
  EXPECT_EQ(start(unlisted, {}), 2);
}

struct WORDS_CASE {
  const char* what;
  STORE_REFUSAL refusal;
  uid_t asker;
  std::string zh;
  std::string en;
};

// The refusal told by a user: the holder as platform/holder_words.h tells it, with the stop that works for the user
// asking; a store that is a link with the store it leads to; none of a process this one cannot see.
TEST(StoreRefusalWords, TellTheHolderTheStoreLinkedToAndTheStopThatWorksForTheUserAsking) {
  if (::geteuid() != 0) GTEST_SKIP() << "the words are asked as two users, which needs root";
  const fs::path store = "/srv/zemb/wall/Resource.db";
  const std::string tail = "，或用 ZEMB_WORK_DIR 另选工作文件夹";
  const std::string enTail = ", or choose another work folder in ZEMB_WORK_DIR";
  using platform::LOCK_HOLDER;
  const WORDS_CASE cases[] = {
      {"the asker's own program", {true, LOCK_HOLDER{4242, true, "zemb", 65534, {}}}, 65534,
       "存储 /srv/zemb/wall/Resource.db 已被本程序的另一个进程 zemb（进程号 4242）使用，本次启动不再继续；请先停止它："
       "kill -TERM 4242" + tail,
       "the store /srv/zemb/wall/Resource.db is in use by another copy of this program, zemb (pid 4242): this start goes "
       "no further; stop that one first: kill -TERM 4242" + enTail},
      {"root's program, asked by another user, through a link",
       {true, LOCK_HOLDER{4242, true, "zemb", 0, {}}, 0, 0, "/data/zemb/Resource.db"}, 65534,
       "存储 /srv/zemb/wall/Resource.db（指向存储 /data/zemb/Resource.db 的链接）已被本程序的另一个进程 zemb（进程号 4242，"
       "用户 root）使用，本次启动不再继续；请先停止它：sudo kill -TERM 4242" + tail,
       "the store /srv/zemb/wall/Resource.db (a link to the store /data/zemb/Resource.db) is in use by another copy of "
       "this program, zemb (pid 4242, user root): this start goes no further; stop that one first: sudo kill -TERM 4242" +
           enTail},
      {"another user's program of a name with control characters, asked by root",
       {true, LOCK_HOLDER{4242, false, "wall\x1b]0;x\x07", 65534, {}}}, 0,
       "存储 /srv/zemb/wall/Resource.db 已被另一个程序 wall?]0;x?（进程号 4242，用户 nobody）使用，本次启动不再继续；请先停止它："
       "kill -TERM 4242" + tail,
       "the store /srv/zemb/wall/Resource.db is in use by another program, wall?]0;x? (pid 4242, user nobody): this "
       "start goes no further; stop that one first: kill -TERM 4242" + enTail},
      {"a script and the command it started, asked by root",
       {true, LOCK_HOLDER{4242, false, "backup.sh", 65534, {}, {4250}}}, 0,
       "存储 /srv/zemb/wall/Resource.db 已被另一个程序 backup.sh（进程号 4242、4250，用户 nobody）使用，本次启动不再继续；"
       "请先停止它们：kill -TERM 4242 4250" + tail,
       "the store /srv/zemb/wall/Resource.db is in use by another program, backup.sh (pids 4242 and 4250, user nobody): "
       "this start goes no further; stop those first: kill -TERM 4242 4250" + enTail},
      {"a process this one cannot see", {true, LOCK_HOLDER{0, true, "", std::nullopt, {}}}, 0,
       "存储 /srv/zemb/wall/Resource.db 已被本程序的另一个进程（此处看不到它的进程号）使用，本次启动不再继续；请先停止它" + tail,
       "the store /srv/zemb/wall/Resource.db is in use by another copy of this program, whose process cannot be seen "
       "from here: this start goes no further; stop that one first" + enTail},
      {"no lock at all", {false, {}, EACCES, ENOLCK}, 0,
       "存储 /srv/zemb/wall/Resource.db 无法由本程序独占：工作文件夹 /srv/zemb/wall（权限不足）和存储（" +
           platform::SystemWords(ENOLCK).zh + "）都无法加锁，本次启动不再继续；请让当前用户能读取工作文件夹" + tail,
       "the store /srv/zemb/wall/Resource.db cannot be kept to this program alone: neither the work folder /srv/zemb/wall "
       "(" + platform::SystemWords(EACCES).en + ") nor the store (" + platform::SystemWords(ENOLCK).en +
           ") can be locked; this start goes no further: let this user read the work folder" + enTail},
  };
  for (const WORDS_CASE& told : cases) {
    SCOPED_TRACE(told.what);
    int words[2];
    ASSERT_EQ(::pipe(words), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setuid(told.asker) != 0) ::_exit(1);
      const platform::WORDS said = StoreRefusalWords(store, told.refusal);
      const std::string both = said.zh + "\n" + said.en;
      (void)!::write(words[1], both.data(), both.size());
      ::_exit(0);
    }
    ::close(words[1]);
    std::string both;
    char buffer[1024];
    for (ssize_t got; (got = ::read(words[0], buffer, sizeof buffer)) > 0;) both.append(buffer, got);
    ::close(words[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(both, told.zh + "\n" + told.en);
  }
}

// A holder in a process namespace above the asker's is seen by nobody there: the store is still refused, and
// the words name no process.
TEST(StoreLockOfAnotherNamespace, IsRefusedWithoutAProcessNumber) {
  if (::geteuid() != 0) GTEST_SKIP() << "a process namespace needs root";
  test_support::TempFolder temp;
  const fs::path folder = temp.Path();
  test_support::WriteBytes(folder / "Resource.db", "");
  const StoreLock held(folder, folder / "Resource.db");
  ASSERT_FALSE(held.Refusal());
  int words[2];
  ASSERT_EQ(::pipe(words), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(10);
    const pid_t inner = ::fork();
    if (inner == 0) {
      // Another program: without the descriptors of the test's locks, which it would hold the locks through.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != words[1]) ::close(fd);
      }
      // The first process of the namespace, with a /proc of its own.
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        ::_exit(11);
      }
      const StoreLock second(folder, folder / "Resource.db");
      if (!second.Refusal()) ::_exit(12);
      const std::string zh = StoreRefusalWords(folder / "Resource.db", *second.Refusal()).zh;
      (void)!::write(words[1], zh.data(), zh.size());
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(inner, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 13);
  }
  ::close(words[1]);
  std::string zh;
  char buffer[512];
  for (ssize_t got; (got = ::read(words[0], buffer, sizeof buffer)) > 0;) zh.append(buffer, got);
  ::close(words[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_NE(WEXITSTATUS(status), 10) << "no process namespace here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(zh.find("本程序的另一个进程（此处看不到它的进程号）"), std::string::npos) << zh;
  EXPECT_EQ(zh.find("（进程号 "), std::string::npos) << zh;
  EXPECT_EQ(zh.find("kill"), std::string::npos) << zh;
}

}  // namespace store_lock_test
