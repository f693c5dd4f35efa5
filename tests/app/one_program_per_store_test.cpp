// One program per store, through the built zemb: a second start on a work folder whose store a running zemb
// holds, named by any path, is refused in one line that names the holder, with an exit code of its own, while
// the first runs on and its store stays as it was; on a display someone sees, the same words come in a message
// box. The lock goes with its holder however it ends, and is not its children's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "resdb/schema.h"
#include "server/store_lock.h"
#include "road_probe_link.h"
#include "test_support.h"
#include "virtual_display.h"
#include "x_pointer.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadBytes;

// Each file of the folder, with its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = entry.is_regular_file() ? ReadBytes(entry.path()) : "(folder)";
  }
  return files;
}

TEST(StoreLock, IsNotKeptByAProgramItsHolderStarted) {
  test_support::TempFolder temp;
  const fs::path store = temp.Path() / "Resource.db";
  test_support::WriteBytes(store, "");
  pid_t child = -1;
  {
    const StoreLock lock(temp.Path(), store);
    ASSERT_FALSE(lock.Refusal());
    ASSERT_TRUE(lock.HeldStore());
    // Until it has started its program, the child shares the locks' open files as a fork does: its end of this
    // pipe closes with the exec, which lets go of the locks too (the system may finish that a moment later).
    int started[2];
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    child = ::fork();
    if (child == 0) {
      ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(started[1]);
    char byte = 0;
    while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(started[0]);
    ASSERT_GT(child, 0);
  }
  pid_t holder = 0;
  EXPECT_TRUE(zemb_process::WaitUntil(
      [&] {
        const StoreLock next(temp.Path(), store);
        holder = next.Refusal() ? next.Refusal()->holder.pid : 0;
        return !next.Refusal() && next.HeldStore();
      },
      30s))
      << "held by " << holder << ", the holder's child " << child;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

struct ZembEnd {
  int status = -1;  // as waitpid reports it
  std::string err;
};

// The store's check that scripts/start.sh asks, run by another user than the holder's: a program of root's is
// named with its user and the stop that works for this one, sudo; a folder this user may not read is left to the
// program to tell as the folder, not refused as in use.
TEST(StoreCheckOfAnotherUser, NamesTheHoldersUserWithSudoAndLeavesAnUnreadableFolderToTheProgram) {
  if (::geteuid() != 0) GTEST_SKIP() << "the check is run as another user, which needs root";
  constexpr uid_t kNobody = 65534;
  test_support::TempFolder temp;
  fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  // The check as that user: its exit code and standard error.
  const auto check = [&](const fs::path& folder) {
    ZembEnd end;
    const fs::path err = temp.Path() / "check-err";
    fs::remove(err);
    const pid_t child = ::fork();
    if (child == 0) {
      const int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (out < 0 || ::dup2(out, STDERR_FILENO) < 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(120);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::execl(ZEMB_STORE_CHECK, ZEMB_STORE_CHECK, folder.c_str(), static_cast<char*>(nullptr));
      ::_exit(121);
    }
    EXPECT_TRUE(zemb_process::AwaitEnd(child, end.status));
    end.err = ReadBytes(err);
    return end;
  };
  const fs::path open = temp.Path() / "open";
  fs::create_directory(open);
  test_support::WriteBytes(open / "Resource.db", "");
  fs::permissions(open / "Resource.db", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const StoreLock held(open, open / "Resource.db");
  ASSERT_FALSE(held.Refusal());
  const std::string pid = std::to_string(::getpid());
  const ZembEnd refused = check(open);
  EXPECT_TRUE(WIFEXITED(refused.status) && WEXITSTATUS(refused.status) == 75) << refused.status << "\n" << refused.err;
  EXPECT_EQ(refused.err, "zemb: 存储 " + (open / "Resource.db").string() + " 已被本程序的另一个进程 test_app（进程号 " + pid +
                             "，用户 root）使用，本次启动不再继续；请先停止它：sudo kill -TERM " + pid +
                             "，或用 ZEMB_WORK_DIR 另选工作文件夹\n");

  // A store this user may not open, in a folder it may enter but not list, is refused as held all the same: its
  // holder, root's, cannot be seen.
  const fs::path unlisted = temp.Path() / "unlisted";
  fs::create_directory(unlisted);
  test_support::WriteBytes(unlisted / "Resource.db", "");
  fs::permissions(unlisted / "Resource.db", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  fs::permissions(unlisted, fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
  std::optional<StoreLock> heldUnlisted(std::in_place, unlisted, unlisted / "Resource.db");
  ASSERT_FALSE(heldUnlisted->Refusal());
  const ZembEnd unopened = check(unlisted);
  EXPECT_TRUE(WIFEXITED(unopened.status) && WEXITSTATUS(unopened.status) == 75) << unopened.status << "\n" << unopened.err;
  EXPECT_EQ(unopened.err, "zemb: 存储 " + (unlisted / "Resource.db").string() +
                              " 已被本程序的另一个进程（此处看不到它的进程号）使用，本次启动不再继续；请先停止它，或用 "
                              "ZEMB_WORK_DIR 另选工作文件夹\n");
  heldUnlisted.reset();
  const ZembEnd free = check(unlisted);
  EXPECT_TRUE(WIFEXITED(free.status) && WEXITSTATUS(free.status) == 0) << free.status << "\n" << free.err;

  const fs::path closed = temp.Path() / "closed";
  fs::create_directory(closed);
  test_support::WriteBytes(closed / "Resource.db", "");
  fs::permissions(closed, fs::perms::owner_all, fs::perm_options::replace);
  const StoreLock heldToo(closed, closed / "Resource.db");
  const ZembEnd unreadable = check(closed);
  EXPECT_TRUE(WIFEXITED(unreadable.status) && WEXITSTATUS(unreadable.status) == 0)
      << unreadable.status << "\n" << unreadable.err;
  EXPECT_EQ(unreadable.err, "");
}


class OneProgramPerStore : public ::testing::Test {
 protected:
  void SetUp() override { work = zemb_process::MakeRunFolders(temp.Path()); }
  void TearDown() override {
    for (const pid_t pid : running) zemb_process::StopProcess(pid, 60s);
  }

  // Starts zemb on the folder (on the offscreen platform) and waits until its window is up; its pid, or -1.
  pid_t StartUp(const fs::path& folder, const std::string& name) {
    const fs::path err = temp.Path() / (name + "-err");
    const pid_t pid = zemb_process::SpawnZemb(folder, data, {"XDG_RUNTIME_DIR=" + runtime.string()}, err);
    if (pid < 0) return -1;
    running.push_back(pid);
    int status = 0;
    bool ended = false;
    const bool up = zemb_process::WaitUntil([&] {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      return ended || zemb_process::WindowShown(err);
    });
    if (ended || !up) {
      ADD_FAILURE() << name << ": zemb's window did not come up\n" << ReadBytes(err);
      return -1;
    }
    return pid;
  }

  // A start on the folder that must end by itself.
  ZembEnd StartToEnd(const fs::path& folder, const std::string& name, std::vector<std::string> settings = {}) {
    ZembEnd end;
    const fs::path err = temp.Path() / (name + "-err");
    settings.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    const pid_t pid = zemb_process::SpawnZemb(folder, data, settings, err);
    if (pid < 0) return end;
    if (!zemb_process::AwaitEnd(pid, end.status)) ADD_FAILURE() << name << ": zemb did not end";
    end.err = ReadBytes(err);
    EXPECT_FALSE(zemb_process::WindowShown(err)) << name;
    return end;
  }

  static bool Runs(pid_t pid) { return !zemb_process::Ended(pid); }

  test_support::TempFolder temp;
  fs::path work;
  const fs::path data = temp.Path() / "data";
  const fs::path runtime = temp.Path() / "runtime";
  std::vector<pid_t> running;
};

TEST_F(OneProgramPerStore, ASecondStartIsRefusedByAnyPathToTheFolderAndOneAfterAKillGoesAhead) {
  // The first makes its folder, and holds it from the start.
  work = temp.Path() / "made" / "work";
  const pid_t first = StartUp(work, "first");
  ASSERT_GT(first, 0);
  fs::create_directory_symlink(work, temp.Path() / "link");
  const fs::path relative = fs::relative(work, fs::current_path());
  ASSERT_TRUE(relative.is_relative());
  const std::map<std::string, std::string> before = FolderBytes(work);
  ASSERT_EQ(before.count("Resource.db"), 1u);

  // Other work folders whose store is the first's by another name.
  const fs::path symbolicStore = temp.Path() / "symbolic-store";
  const fs::path hardStore = temp.Path() / "hard-store";
  fs::create_directory(symbolicStore);
  fs::create_symlink(work / "Resource.db", symbolicStore / "Resource.db");
  fs::create_directory(hardStore);
  fs::create_hard_link(work / "Resource.db", hardStore / "Resource.db");

  // A store by another name is told as a link to the first's.
  const std::string linked = "（指向存储 " + fs::canonical(work / "Resource.db").string() + " 的链接）";
  const struct {
    const char* how;
    fs::path folder;
    std::string link;
  } paths[] = {{"the same path", work, " "},
               {"a symbolic link", temp.Path() / "link", " "},
               {"a relative path", relative, " "},
               {"a folder whose store is a symbolic link to the first's", symbolicStore, linked},
               {"a folder whose store is a hard link to the first's", hardStore, linked}};
  for (const auto& path : paths) {
    SCOPED_TRACE(path.how);
    const ZembEnd second = StartToEnd(path.folder, "second");
    ASSERT_TRUE(WIFEXITED(second.status)) << second.status << "\n" << second.err;
    EXPECT_EQ(WEXITSTATUS(second.status), 75) << second.err;
    const std::string pid = std::to_string(first);
    EXPECT_EQ(second.err, "zemb: 存储 " + (path.folder / "Resource.db").string() + path.link +
                              "已被本程序的另一个进程 zemb（进程号 " + pid + "）使用，本次启动不再继续；请先停止它：kill -TERM " +
                              pid + "，或用 ZEMB_WORK_DIR 另选工作文件夹\n");
    EXPECT_TRUE(Runs(first));
  }
  // Nobody sees the minimal platform either: no box holds the refused start's end.
  const ZembEnd minimal = StartToEnd(work, "minimal", {"QT_QPA_PLATFORM=minimal"});
  EXPECT_TRUE(WIFEXITED(minimal.status) && WEXITSTATUS(minimal.status) == 75) << minimal.status << "\n" << minimal.err;
  EXPECT_EQ(FolderBytes(work), before) << "the refused starts wrote nothing into the work folder";
  EXPECT_EQ(FolderBytes(symbolicStore).size(), 1u) << "nor into their own";
  EXPECT_EQ(FolderBytes(hardStore).size(), 1u);

  // Another work folder beside it runs as before.
  const pid_t beside = StartUp(temp.Path() / "other", "beside");
  ASSERT_GT(beside, 0);
  zemb_process::StopProcess(beside, 60s);
  int status = 0;
  EXPECT_EQ(waitpid(beside, &status, WNOHANG), -1) << "StopProcess reaped it";

  // Killed, the first leaves nothing to clear by hand: the next start goes ahead at once.
  ::kill(first, SIGKILL);
  ASSERT_TRUE(zemb_process::AwaitEnd(first, status));
  running.clear();
  const pid_t next = StartUp(work, "next");
  ASSERT_GT(next, 0);
  ::kill(next, SIGTERM);
  ASSERT_TRUE(zemb_process::AwaitEnd(next, status));
  running.clear();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A work folder that a script holds as the backup of docs/your-installation.md does ("exec 9<folder; flock 9", then
// a command, which inherits the locked descriptor): the refusal names both processes that hold the lock, and the
// stop it gives, run as printed, frees the folder for the next start (stopping the script alone would leave the lock
// with its command).
TEST_F(OneProgramPerStore, AFolderAScriptAndItsCommandHoldIsRefusedNamingBothAndTheStopItGivesFreesIt) {
  const fs::path script = temp.Path() / "backup.sh";
  test_support::WriteBytes(script, "#!/bin/bash\nexec 9<\"$1\"\nflock 9\nsleep 1000 &\nwait\n");
  fs::permissions(script, fs::perms::owner_all);
  const pid_t shell = zemb_process::Spawn({script.string(), work.string()}, zemb_process::EnvironmentWith({}),
                                          temp.Path() / "backup-err");
  ASSERT_GT(shell, 0);
  pid_t command = 0;
  struct ENDED_AT_LAST {
    const pid_t& shell;
    const pid_t& command;
    ~ENDED_AT_LAST() {
      for (const pid_t pid : {shell, command}) {
        if (pid > 0 && !zemb_process::Ended(pid)) ::kill(pid, SIGKILL);
      }
      ::waitpid(shell, nullptr, 0);
    }
  } endedAtLast{shell, command};
  // Its command runs once the lock is taken.
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return (command = zemb_process::ChildNamed(shell, "sleep")) != 0; }));

  const ZembEnd refused = StartToEnd(work, "refused");
  ASSERT_TRUE(WIFEXITED(refused.status)) << refused.status << "\n" << refused.err;
  EXPECT_EQ(WEXITSTATUS(refused.status), 75) << refused.err;
  // Neither took the lock (the flock command did, and ended): they come in the order the system lists them.
  std::smatch told;
  ASSERT_TRUE(std::regex_search(refused.err, told, std::regex("请先停止它们：(kill -TERM ([0-9]+) ([0-9]+))，")))
      << refused.err;
  const std::string stop = told[1], first = told[2], second = told[3];
  EXPECT_EQ((std::set<pid_t>{std::stoi(first), std::stoi(second)}), (std::set<pid_t>{shell, command}));
  const std::string name = std::stoi(first) == shell ? "backup.sh" : "sleep";
  EXPECT_EQ(refused.err, "zemb: 存储 " + (work / "Resource.db").string() + " 已被另一个程序 " + name + "（进程号 " + first +
                             "、" + second + "）使用，本次启动不再继续；请先停止它们：" + stop +
                             "，或用 ZEMB_WORK_DIR 另选工作文件夹\n");

  EXPECT_TRUE(zemb_process::RunToEnd({"bash", "-c", stop}, temp.Path() / "stop-err"))
      << ReadBytes(temp.Path() / "stop-err");
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return zemb_process::Ended(shell) && zemb_process::Ended(command); }));
  EXPECT_GT(StartUp(work, "next"), 0) << "the stop freed the folder";
}

// A store linked in from a disk that is not mounted yet (a start at boot that comes first), whether the link's
// folder is missing or there and empty (a mount point without its disk): zemb and the store's check that
// scripts/start.sh asks refuse in one line that names the link's missing target, with an exit code of their own
// (neither 0 nor the held store's 75: a service restarts them until the disk is there), and Qt's own line of the
// missing XDG_RUNTIME_DIR does not come first (a refused start says its refusal alone); the link stays as it is,
// and nothing is made at its target or beside it. Once the disk is there, the link is followed as any path to a
// store, and the start that goes on says what Qt said.
TEST_F(OneProgramPerStore, AStoreLinkWhoseTargetIsMissingIsRefusedUntilTheDiskIsThere) {
  // Without a runtime folder: Qt says so while its application is made (in a folder of this test's own).
  const std::vector<std::string> noRuntime = {"XDG_RUNTIME_DIR=", "TMPDIR=" + temp.Path().string()};
  // A refused start, zemb's or its check's, on the offscreen platform (where the check opens it to show its box).
  const auto refused = [&](const std::vector<std::string>& command, const fs::path& folder, const std::string& name) {
    std::vector<std::string> settings = {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:0", "ZEMB_WORK_DIR=" + folder.string(),
                                         "ZEMB_DATA_DIR=" + data.string(),
                                         zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"};
    settings.insert(settings.end(), noRuntime.begin(), noRuntime.end());
    ZembEnd end;
    const fs::path err = temp.Path() / (name + "-err");
    const pid_t pid = zemb_process::Spawn(command, zemb_process::EnvironmentWith(settings), err);
    EXPECT_GT(pid, 0);
    if (pid > 0 && !zemb_process::AwaitEnd(pid, end.status)) ADD_FAILURE() << name << " did not end";
    end.err = ReadBytes(err);
    return end;
  };
  // Without links of its own, as the refusal names the target.
  const fs::path root = fs::canonical(temp.Path());
  const fs::path disk = root / "disk";
  const struct {
    const char* what;
    fs::path target;
    bool folderThere;
  } cases[] = {{"a link into a folder that is not there", disk / "zemb" / "Resource.db", false},
               {"a link to a missing file in an empty folder", root / "mnt" / "Resource.db", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root / "linked";
    fs::remove_all(folder);
    fs::create_directory(folder);
    if (c.folderThere) fs::create_directories(c.target.parent_path());
    const fs::path store = folder / "Resource.db";
    fs::create_symlink(c.target, store);
    const std::string line =
        "zemb: 存储 " + store.string() + " 是指向 " + c.target.string() + " 的符号链接，而该文件不存在，本次启动不再继续；" +
        "请挂载存放它的磁盘，或删除该链接以在工作文件夹中新建存储：rm " + store.string() + "\n";
    for (const bool check : {false, true}) {
      SCOPED_TRACE(check ? "the store's check" : "zemb");
      const ZembEnd end = check ? refused({ZEMB_STORE_CHECK, folder.string()}, folder, "check")
                                : refused({ZEMB_EXE}, folder, "zemb");
      ASSERT_TRUE(WIFEXITED(end.status)) << end.status << "\n" << end.err;
      EXPECT_EQ(WEXITSTATUS(end.status), 66) << end.err;
      EXPECT_EQ(end.err, line);
      EXPECT_EQ(fs::read_symlink(store), c.target) << "the link is the same";
      EXPECT_EQ(FolderBytes(folder).size(), 1u) << "nothing beside it";
      EXPECT_FALSE(fs::exists(c.target));
      EXPECT_EQ(fs::exists(c.target.parent_path()), c.folderThere);
      if (c.folderThere) {
        EXPECT_TRUE(fs::is_empty(c.target.parent_path()));
      }
    }
  }
  // The same goes for a store another program holds: its refusal alone.
  const StoreLock held(work, work / "Resource.db");
  ASSERT_FALSE(held.Refusal());
  const ZembEnd heldRefusal = refused({ZEMB_STORE_CHECK, work.string()}, work, "held");
  EXPECT_TRUE(WIFEXITED(heldRefusal.status) && WEXITSTATUS(heldRefusal.status) == 75) << heldRefusal.status;
  EXPECT_EQ(test_support::Occurrences(heldRefusal.err, "\n"), 1u) << heldRefusal.err;
  EXPECT_EQ(heldRefusal.err.rfind("zemb: ", 0), 0u) << heldRefusal.err;

  // The disk is there: the program runs on the store the link names, and the link stays.
  fs::create_directories(disk / "zemb");
  ASSERT_EQ(resdb::CreateResourceDatabase(disk / "zemb" / "Resource.db", "583920").outcome,
            resdb::SchemaCreation::kCreated);
  const fs::path folder = root / "back";
  fs::create_directory(folder);
  fs::create_symlink(disk / "zemb" / "Resource.db", folder / "Resource.db");
  const fs::path err = temp.Path() / "back-err";
  const pid_t pid = zemb_process::SpawnZemb(folder, data, noRuntime, err);
  ASSERT_GT(pid, 0);
  running.push_back(pid);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return zemb_process::Ended(pid) || zemb_process::WindowShown(err); }));
  ASSERT_TRUE(zemb_process::WindowShown(err)) << ReadBytes(err);
  const StoreLock other(temp.Path(), disk / "zemb" / "Resource.db");
  ASSERT_TRUE(other.Refusal()) << "the program holds the store the link names";
  EXPECT_EQ(other.Refusal()->holder.pid, pid);
  EXPECT_EQ(fs::read_symlink(folder / "Resource.db"), disk / "zemb" / "Resource.db");
  EXPECT_NE(ReadBytes(err).find("XDG_RUNTIME_DIR not set"), std::string::npos) << ReadBytes(err);
}

// A store moved aside and replaced while the program runs (a restore done without stopping it, and a second
// program may hold the new one): the program's next save goes into neither, and it says so in one line. The save
// is a new signal group, made through the dialog as the operator makes it, once the store is replaced.
TEST_F(OneProgramPerStore, AStoreReplacedWhileItRunsTakesNoSaveAndItIsTold) {
  const fs::path walk = temp.Path() / "walk.txt", replaced = temp.Path() / "replaced";
  test_support::WriteBytes(walk, "await " + replaced.string() +
                                     "\ncontext signalList -\nchoose 32788\nopens CZEMBGroupDlg\ntype idc32793 Group2\n"
                                     "press idok\n");
  const fs::path err = temp.Path() / "zemb-err";
  const pid_t pid = zemb_process::SpawnZemb(
      work, data,
      {"XDG_RUNTIME_DIR=" + runtime.string(), std::string("LD_PRELOAD=") + ZEMB_DIALOG_WALKER,
       "ZEMB_WALK_SCRIPT=" + walk.string(), "ZEMB_WALK_REPORT=" + (temp.Path() / "walked.txt").string(),
       zemb_process::AsanOptionsForPreloading()},
      err);
  ASSERT_GT(pid, 0);
  running.push_back(pid);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return ReadBytes(temp.Path() / "walked.txt").find("awaits:") != std::string::npos; }))
      << ReadBytes(err);
  const fs::path aside = temp.Path() / "work.aside";
  fs::rename(work, aside);
  fs::create_directory(work);
  fs::copy_file(aside / "Resource.db", work / "Resource.db");
  const std::string restored = ReadBytes(work / "Resource.db");
  const std::string held = ReadBytes(aside / "Resource.db");
  test_support::WriteBytes(replaced, "");
  const std::string told = "zemb: 存储 " + (work / "Resource.db").string() +
                           " 在本程序运行时被移走或替换，本次运行不再保存任何修改；请重新启动本程序\n";
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return ReadBytes(err).find(told) != std::string::npos; }))
      << ReadBytes(err) << ReadBytes(temp.Path() / "walked.txt");
  EXPECT_TRUE(ReadBytes(work / "Resource.db") == restored) << "nothing is saved into the store that replaced it";
  EXPECT_TRUE(ReadBytes(aside / "Resource.db") == held) << "nor into the one moved aside";
  EXPECT_EQ(test_support::Occurrences(ReadBytes(err), told), 1u);
}

// On a virtual display the refused start shows its line in a message box and ends with its OK; told that
// nobody sees the display (scripts/start.sh's), it ends at once.
TEST_F(OneProgramPerStore, OnADisplayTheRefusalIsAMessageBoxUnlessNobodySeesIt) {
  zemb_process::VirtualDisplay display{temp.Path()};
  ASSERT_FALSE(display.Display().empty()) << display.Log();
  const pid_t first = StartUp(work, "first");
  ASSERT_GT(first, 0);
  const std::string pid = std::to_string(first);
  const std::string line = "存储 " + (work / "Resource.db").string() + " 已被本程序的另一个进程 zemb（进程号 " + pid +
                           "）使用，本次启动不再继续；请先停止它：kill -TERM " + pid + "，或用 ZEMB_WORK_DIR 另选工作文件夹";

  std::vector<std::string> settings = display.ProgramSettings();
  settings.insert(settings.end(), {"XDG_RUNTIME_DIR=" + runtime.string(),
                                   "ZEMB_WORK_DIR=" + work.string(), "ZEMB_DATA_DIR=" + data.string()});
  const std::vector<std::string> probeSettings = road_probe::ProbeSettings(temp.Path() / "probe");
  std::vector<std::string> shown = settings;
  shown.insert(shown.end(), probeSettings.begin(), probeSettings.end());
  road_probe::ProbeLink probe{temp.Path() / "probe"};
  // A refused start with its box up; its box's entry "<text>|x y" ("" when none came).
  const auto startWithBox = [&](const std::string& name, pid_t& pid) {
    pid = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(shown), temp.Path() / (name + "-err"));
    std::string boxes;
    if (pid <= 0 || !probe.Accept(120s) ||
        !zemb_process::WaitUntil([&] { return (boxes = probe.Ask("boxes")).rfind("1; ", 0) == 0; })) {
      ADD_FAILURE() << name << ": no box came: " << boxes << "\n" << ReadBytes(temp.Path() / (name + "-err"));
      return std::string();
    }
    return boxes.substr(3);
  };
  pid_t second = -1;
  const std::string box = startWithBox("box", second);
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(box.substr(0, box.rfind('|')), line);
  EXPECT_EQ(probe.Ask("boxbutton"), "确定") << "the toolkit's button in the interface's language";
  EXPECT_EQ(probe.Ask("dialogpicture store_held_refusal"), "saved");
  EXPECT_EQ(ReadBytes(temp.Path() / "box-err"), "zemb: " + line + "\n");
  int status = 0;
  EXPECT_EQ(waitpid(second, &status, WNOHANG), 0) << "the box holds the exit until its OK";

  XTestPointer pointer(display.Display(), display.Authority().string());
  ASSERT_TRUE(pointer.Ok()) << pointer.Problem();
  const std::vector<int> ok = road_probe::Numbers(box.substr(box.rfind('|') + 1));
  ASSERT_EQ(ok.size(), 2u) << box;
  pointer.Click(ok[0], ok[1], 1);
  ASSERT_TRUE(zemb_process::AwaitEnd(second, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 75) << status;

  // A stop request closes the box as its OK does.
  pid_t stopped = -1;
  ASSERT_FALSE(startWithBox("stopped", stopped).empty());
  ::kill(stopped, SIGTERM);
  ASSERT_TRUE(zemb_process::AwaitEnd(stopped, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 75) << status;

  settings.insert(settings.end(),
                  {"ZEMB_DISPLAY_UNSEEN=1", zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"});
  const pid_t unseen = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(settings), temp.Path() / "unseen-err");
  ASSERT_GT(unseen, 0);
  ASSERT_TRUE(zemb_process::AwaitEnd(unseen, status)) << "no box nobody sees holds the exit";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 75) << status;
  EXPECT_EQ(ReadBytes(temp.Path() / "unseen-err"), "zemb: " + line + "\n");

  // zemb_store_check, which scripts/start.sh asks before its display, says it alike: a box on the display, which a
  // stop closes; a stop asked for before it (while the libraries initialise) shows none.
  const fs::path boxMark = temp.Path() / "box-mark";
  std::vector<std::string> checking = display.ProgramSettings();
  checking.insert(checking.end(),
                  {"XDG_RUNTIME_DIR=" + runtime.string(), "ZEMB_BOX_MARK=" + boxMark.string(),
                   std::string("LD_PRELOAD=") + ZEMB_WINDOW_MARK + " " + ZEMB_EARLY_STOP,
                   zemb_process::AsanOptionsForPreloading() + ":verify_asan_link_order=0:strict_string_checks=0"});
  const pid_t boxed = zemb_process::Spawn({ZEMB_STORE_CHECK, work.string()}, zemb_process::EnvironmentWith(checking),
                                          temp.Path() / "check-err");
  ASSERT_GT(boxed, 0);
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return fs::exists(boxMark) || zemb_process::Ended(boxed); }));
  EXPECT_TRUE(fs::exists(boxMark)) << ReadBytes(temp.Path() / "check-err");
  ::kill(boxed, SIGTERM);
  ASSERT_TRUE(zemb_process::AwaitEnd(boxed, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 75) << status;
  EXPECT_EQ(ReadBytes(temp.Path() / "check-err"), "zemb: " + line + "\n");
  fs::remove(boxMark);
  checking.push_back("ZEMB_EARLY_SIGNAL=" + std::to_string(SIGTERM));
  const pid_t stoppedCheck = zemb_process::Spawn({ZEMB_STORE_CHECK, work.string()}, zemb_process::EnvironmentWith(checking),
                                            temp.Path() / "stopped-check-err");
  ASSERT_GT(stoppedCheck, 0);
  ASSERT_TRUE(zemb_process::AwaitEnd(stoppedCheck, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 75) << status;
  EXPECT_EQ(ReadBytes(temp.Path() / "stopped-check-err"), "zemb: " + line + "\n");
  EXPECT_FALSE(fs::exists(boxMark)) << "no box for a stop asked before it";
  EXPECT_TRUE(Runs(first));
}

}  // namespace
