#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "platform/password.h"
#include "platform/user_name.h"
#include "platform/words.h"
#include "resdb/store_link.h"
#include "server/admin_password.h"
#include "server/startup_config.h"
#include "private_mounts.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadBytes;

class StartupConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = root / "data";
    work = root / "work";
    fs::create_directories(work);
  }
  fs::path Ini() const { return data / "ZEMB" / "Config.INI"; }
  void WriteIni(const std::string& text) {
    fs::create_directories(data / "ZEMB");
    std::ofstream(Ini(), std::ios::binary) << text;
  }

  // The refusal of a work folder that cannot be made, for the reason given, the user named in the advice.
  static platform::WORDS Refusal(const fs::path& folder, const platform::WORDS& why, const std::string& user) {
    const std::string advice = "sudo install -d -m 700 -o " + user + " " + folder.string();
    return {"the work folder " + folder.string() + " cannot be made (" + why.en +
                "); name a folder this user may make in ZEMB_WORK_DIR, or let root make this one once for the user: " +
                advice,
            "工作文件夹 " + folder.string() + " 无法创建（" + why.zh +
                "）；请在 ZEMB_WORK_DIR 中指定当前用户能创建的文件夹，或由 root 为该用户创建此文件夹一次：" + advice};
  }

  // The user a child that runs as nobody has: nobody when the test runs as root, else the test's own.
  static std::string ChildUser() { return ::geteuid() == 0 ? platform::UserName(65534) : platform::EffectiveUserName(); }

  // The words a child sends on a pipe, English then Chinese after a NUL.
  static void SendWords(int fd, const platform::WORDS& words) {
    const std::string text = words.en + '\0' + words.zh;
    ::_exit(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  static platform::WORDS ReceiveWords(int fd) {
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    const std::size_t nul = text.find('\0');
    if (nul == std::string::npos) return {text, ""};
    return {text.substr(0, nul), text.substr(nul + 1)};
  }
  // Runs tell in a child of its own, which sends the words tell gives back, unless it ends sooner with a status of
  // its own; what the child sent, and how it ended.
  template <typename Tell>
  static void RunChild(const Tell& tell, platform::WORDS& told, int& status) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe[0]);
      SendWords(pipe[1], tell());
    }
    ::close(pipe[1]);
    told = ReceiveWords(pipe[0]);
    ::close(pipe[0]);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  // In a child: root may write anywhere, so as root it goes on as nobody, or ends with 2 when it cannot.
  static void BecomeNobodyAsRoot() {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
  }

  // Everyone may read and search it, its owner alone write in it: as root's folders are to other users.
  static constexpr fs::perms kOpen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec;
  // A data folder that a child running as another user may write, below a root it may search.
  fs::path OthersData() const {
    fs::permissions(root, kOpen);
    const fs::path othersData = root / "others-data";
    fs::create_directory(othersData);
    fs::permissions(othersData, fs::perms::all);
    return othersData;
  }

  test_support::TempFolder temp;
  const fs::path root = temp.Path();
  fs::path data, work;
};

TEST_F(StartupConfigTest, FirstStartCreatesTheDataFolderAndDatabaseAndAppliesTheDefaults) {
  const StartupConfig config = LoadStartupConfig(data, work);
  EXPECT_TRUE(fs::is_directory(data / "ZEMB"));
  EXPECT_EQ(config.configIniPath, Ini());
  EXPECT_EQ(config.uiLayout, "UI2");
  EXPECT_EQ(config.uiLanguage, "chs");
  EXPECT_EQ(config.workFolder, work.string() + "/");
  EXPECT_TRUE(VerifyAdminPassword(config, "583920"));
  EXPECT_FALSE(VerifyAdminPassword(config, "58392"));
  EXPECT_EQ(config.adminLoginRefusal, platform::WORDS{});
  EXPECT_FALSE(fs::exists(Ini())) << "reading the configuration writes none";
  EXPECT_EQ(ReadAppTitle(config.configIniPath), "ZEMB");
  EXPECT_EQ(config.databaseError, platform::WORDS{});
  EXPECT_TRUE(fs::is_regular_file(work / "Resource.db"));
}

TEST_F(StartupConfigTest, ResourceDbAndConfigIniAreTheirOwnersAlone) {
  const mode_t umask = ::umask(0);
  StartupConfig config = LoadStartupConfig(data, work);
  const bool stored = ChangeAdminPassword(config, kDefaultAdminPassword, "n3w-pass") == AdminPasswordChange::kChanged;
  ::umask(umask);
  ASSERT_TRUE(stored);
  const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(fs::status(work / "Resource.db").permissions() & fs::perms::all, ownerOnly);
  EXPECT_EQ(fs::status(Ini()).permissions() & fs::perms::all, ownerOnly);
}

TEST_F(StartupConfigTest, UnreadableConfigIniRefusesAdministratorLogin) {
  const platform::WORDS kNotText{"is neither UTF-8 text nor UTF-16 text with a byte-order mark",
                                 "既不是 UTF-8 文本，也不是带字节顺序标记的 UTF-16 文本"};
  struct Case {
    const char* name;
    std::string ini;  // empty: a folder takes the file's place
    platform::WORDS reason;
  } const cases[] = {
      {"legacy code page", "[ADMIN]\nLoginPwd=\xC3\xDC\xC2\xEB\n", kNotText},
      {"UTF-16 of an odd length", "\xFF\xFE[\x01\x02", kNotText},
      {"a folder", "", {"is not a regular file", "不是普通文件"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Ini());
    if (c.ini.empty()) {
      fs::create_directories(Ini());
    } else {
      WriteIni(c.ini);
    }
    test_support::ProblemCapture problems;
    const StartupConfig config = LoadStartupConfig(data, work);
    EXPECT_FALSE(VerifyAdminPassword(config, "583920")) << "the default never stands in for an unknown password";
    EXPECT_FALSE(VerifyAdminPassword(config, ""));
    const platform::WORDS refusal = platform::WORDS::Same(Ini().string() + " ") + c.reason +
                                    platform::WORDS{"; administrator login is refused until it can be read",
                                                    "；在能读取它之前，管理员无法登录"};
    EXPECT_EQ(config.adminLoginRefusal, refusal);
    EXPECT_EQ(problems.Told(), std::vector<platform::WORDS>{refusal});
    EXPECT_EQ(config.uiLayout, "UI2");
  }
  // Line ends of every kind still read.
  for (const char* eol : {"\r\n", "\r", "\n"}) {
    fs::remove_all(Ini());
    WriteIni(std::string("[UILAYOUT]") + eol + "Layout=UI1" + eol + "[ADMIN]" + eol + "LoginPwd=abc" + eol);
    const StartupConfig config = LoadStartupConfig(data, work);
    EXPECT_TRUE(VerifyAdminPassword(config, "abc")) << eol;
    EXPECT_EQ(config.uiLayout, "UI1");
  }
}

TEST_F(StartupConfigTest, ChangedPasswordIsStoredAsAHashAndReadWhole) {
  StartupConfig config = LoadStartupConfig(data, work);
  const std::string longPassword = "a much longer password than fifteen";
  ASSERT_EQ(ChangeAdminPassword(config, kDefaultAdminPassword, longPassword), AdminPasswordChange::kChanged);
  EXPECT_EQ(ReadBytes(Ini()).find(longPassword), std::string::npos);
  EXPECT_TRUE(VerifyAdminPassword(config, longPassword));

  const StartupConfig restarted = LoadStartupConfig(data, work);
  EXPECT_TRUE(VerifyAdminPassword(restarted, longPassword));
  EXPECT_FALSE(VerifyAdminPassword(restarted, longPassword.substr(0, 15)));
  EXPECT_FALSE(VerifyAdminPassword(restarted, "583920"));
}

TEST_F(StartupConfigTest, OnlyTheWrittenHashFormIsAHash) {
  struct Case {
    std::string stored, password;
  } const cases[] = {
      {"$1$abc$xyz", "$1$abc$xyz"},                                  // another kind of hash: a clear value
      {"$5$rounds=5000$abcdefghijklmnop", "$5$rounds=5000$"},           // cut as clear values are
      {"$y$j9T$abc$def", "$y$j9T$abc$def"},                          // the prefix alone makes no hash
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    fs::remove_all(Ini());
    WriteIni("[ADMIN]\nLoginPwd=" + c.stored + "\n");
    const StartupConfig config = LoadStartupConfig(data, work);
    EXPECT_TRUE(VerifyAdminPassword(config, c.password));
    EXPECT_TRUE(platform::IsPasswordHash(platform::IniGetString("ADMIN", "LoginPwd", "", 4096, Ini())));
    EXPECT_TRUE(VerifyAdminPassword(LoadStartupConfig(data, work), c.password)) << "and after the conversion";
  }
}

TEST_F(StartupConfigTest, RemovesWhatKilledWritersLeftButNotWhatRunningOnesWrite) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string ended = std::to_string(child), running = std::to_string(::getpid());
  fs::create_directories(data / "ZEMB");
  fs::create_directories(work / "MODE_DATA");
  const std::vector<fs::path> left = {
      data / "ZEMB" / ("Config.INI.tmp-" + ended + "-Ab3dE1"),
      work / ("SERVERCONFIG.xml.tmp-" + ended + "-Xy9zQ2"),
      work / ("Resource.db.creating-" + ended),
      work / ("Resource.db.creating-" + ended + "-journal"),
      work / "MODE_DATA" / (".tmp-" + ended + "-3"),
  };
  const std::vector<fs::path> busy = {
      data / "ZEMB" / ("Config.INI.tmp-" + running + "-Ab3dE1"),
      work / ("Resource.db.creating-1"),
      work / "MODE_DATA" / (".tmp-1-3"),
      work / ("notes.tmp-" + ended),
  };
  for (const auto& path : left) test_support::WriteBytes(path, "x");
  for (const auto& path : busy) test_support::WriteBytes(path, "x");
  LoadStartupConfig(data, work);
  for (const auto& path : left) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : busy) EXPECT_TRUE(fs::exists(path)) << path;
}

TEST_F(StartupConfigTest, SecondStartLeavesTheDatabaseAsItWas) {
  LoadStartupConfig(data, work);
  const std::string before = ReadBytes(work / "Resource.db");
  const auto time = fs::last_write_time(work / "Resource.db");
  const StartupConfig again = LoadStartupConfig(data, work);
  EXPECT_EQ(again.databaseError, platform::WORDS{});
  EXPECT_EQ(ReadBytes(work / "Resource.db"), before);
  EXPECT_EQ(fs::last_write_time(work / "Resource.db"), time);
}

TEST_F(StartupConfigTest, FailedDatabaseCreationLeavesNoFileAndIsReported) {
  const fs::path notAFolder = root / "file";
  std::ofstream(notAFolder) << "x";
  const StartupConfig config = LoadStartupConfig(data, notAFolder);
  EXPECT_NE(config.databaseError, platform::WORDS{});
  EXPECT_FALSE(fs::exists(notAFolder / "Resource.db"));
  for (const auto& entry : fs::directory_iterator(root)) {
    EXPECT_EQ(entry.path().filename().string().find("Resource.db"), std::string::npos) << entry.path();
  }
}

// A store linked in from a disk that is not mounted yet: the start makes no store, neither at the link's target
// nor in its place, and the reason is the link's.
TEST_F(StartupConfigTest, AStoreLinkWhoseTargetIsMissingIsLeftAsItIsAndIsTheReason) {
  const fs::path target = fs::canonical(root) / "disk" / "zemb" / "Resource.db";
  fs::create_symlink(target, work / "Resource.db");
  const StartupConfig config = LoadStartupConfig(data, work);
  EXPECT_EQ(config.databaseError, resdb::MissingLinkTargetWords(work / "Resource.db", target));
  EXPECT_EQ(fs::read_symlink(work / "Resource.db"), target);
  EXPECT_FALSE(fs::exists(root / "disk"));
  EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1) << "nothing beside the link";
}

// A work folder that does not exist is made, with the folders above it, as the data folder is; the work
// folder is its owner's alone whatever the umask, and the store is made in it.
TEST_F(StartupConfigTest, AMissingWorkFolderIsMadeItsOwnersAloneAndTheStoreInIt) {
  const fs::path missing = root / "new" / "work";
  const mode_t umask = ::umask(0);
  const StartupConfig config = LoadStartupConfig(data, missing);
  ::umask(umask);
  EXPECT_EQ(config.databaseError, platform::WORDS{});
  ASSERT_TRUE(fs::is_directory(missing));
  EXPECT_EQ(fs::status(missing).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_regular_file(missing / "Resource.db"));

  // One that cannot be made is the reason no store is made.
  std::ofstream(root / "file") << "x";
  const StartupConfig refused = LoadStartupConfig(data, root / "file" / "work");
  platform::WORDS unmade;
  ASSERT_FALSE(MakeWorkFolder(root / "file" / "work", &unmade));
  EXPECT_NE(unmade, platform::WORDS{});
  EXPECT_EQ(refused.databaseError, unmade);
}

// A file where the work folder or a folder above it must be: neither root's command nor another folder's rights
// make a folder there, so the line names the file and says to move it aside.
TEST_F(StartupConfigTest, AFileInTheWorkFoldersWayIsNamedWithWhatToDo) {
  std::ofstream(root / "file") << "x";
  const std::string file = (root / "file").string();
  const struct {
    const char* what;
    fs::path folder;
    platform::WORDS why;
  } cases[] = {
      {"above", root / "file" / "work",
       {"cannot create " + file + "/work: Not a directory", "无法创建 " + file + "/work：不是文件夹"}},
      {"the folder itself", root / "file", {"not a folder: " + file, file + " 不是文件夹"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::WORDS advice{"; " + file + " is a file, not a folder: move it aside (mv " + file + " " + file +
                                     ".aside) or name another folder in ZEMB_WORK_DIR",
                                 "；" + file + " 是文件，不是文件夹：请把它移开（mv " + file + " " + file +
                                     ".aside），或在 ZEMB_WORK_DIR 中指定另一个文件夹"};
    const platform::WORDS expected =
        platform::WORDS{"the work folder " + c.folder.string() + " cannot be made (" + c.why.en + ")",
                        "工作文件夹 " + c.folder.string() + " 无法创建（" + c.why.zh + "）"} + advice;
    EXPECT_EQ(LoadStartupConfig(data, c.folder).databaseError, expected);
  }
  EXPECT_EQ(ReadBytes(root / "file"), "x");
}

// A file in the work folder's way that this user may not move aside (in a folder it may not write, or in a sticky
// folder such as /tmp that is not its own): the advice moves it with sudo. Root may move anything, so the start
// runs in a child that runs as nobody; as another user only the folder it may not write is tried.
TEST_F(StartupConfigTest, AFileInTheWorkFoldersWayThatTheUserMayNotMoveIsMovedWithSudo) {
  const fs::path othersData = OthersData();
  const struct {
    const char* what;
    fs::perms folder;
    bool asRootOnly;
  } cases[] = {{"a folder it may not write", kOpen, false},
               {"a sticky folder not its own", fs::perms::all | fs::perms::sticky_bit, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRootOnly && ::geteuid() != 0) continue;
    const fs::path folder = root / "srv";
    fs::remove_all(folder);
    fs::create_directory(folder);
    std::ofstream(folder / "zemb") << "x";
    fs::permissions(folder / "zemb", kOpen);
    fs::permissions(folder, ::geteuid() == 0 ? c.folder : kOpen & ~fs::perms::owner_write);
    platform::WORDS error;
    int status = 0;
    ASSERT_NO_FATAL_FAILURE(RunChild(
        [&] {
          BecomeNobodyAsRoot();
          return LoadStartupConfig(othersData, folder / "zemb" / "wall").databaseError;
        },
        error, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << error.en;
    const std::string file = (folder / "zemb").string();
    const std::string move = "sudo mv " + file + " " + file + ".aside";
    EXPECT_NE(error.en.find("; " + file + " is a file, not a folder: move it aside (" + move + ") or name another "
                            "folder in ZEMB_WORK_DIR"),
              std::string::npos)
        << error.en;
    EXPECT_NE(error.zh.find("；" + file + " 是文件，不是文件夹：请把它移开（" + move + "），或在 ZEMB_WORK_DIR 中指定另一个文件夹"),
              std::string::npos)
        << error.zh;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  }
}

// A work folder on a disk mounted read-only, to be made or to take the store: the line says so and how to get a
// folder (remount the disk, or another folder), not root's command, which cannot write there either. The disk is
// a child's own file system, mounted read-only in its own mount namespace; a folder bound on itself read-only
// (a bind mount) is named as its own mount, not as the disk it shares a device with.
TEST_F(StartupConfigTest, AWorkFolderOnADiskMountedReadOnlyIsToldSoWithWhatToDo) {
  const fs::path disk = root / "disk", bound = fs::canonical(root) / "bound";
  fs::create_directory(disk);
  fs::create_directories(bound / "wall");
  platform::WORDS told;
  int status = 0;
  const auto tell = [&] {
    if (!test_support::EnterPrivateMounts() || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "mode=0777") != 0) {
      ::_exit(10);
    }
    fs::create_directory(disk / "wall");
    if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) ::_exit(10);
    // A folder of the test's own disk bound on itself read-only: a mount of its own on the same device.
    if (::mount(bound.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, bound.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      ::_exit(10);
    }
    platform::WORDS unmade, unwritten, boundUnwritten;
    if (MakeWorkFolder(disk / "zemb" / "wall", &unmade) || WorkFolderTakesTheStore(disk / "wall", unwritten) ||
        WorkFolderTakesTheStore(bound / "wall", boundUnwritten)) {
      ::_exit(1);
    }
    return unmade + platform::WORDS::Same("\n") + unwritten + platform::WORDS::Same("\n") + boundUnwritten;
  };
  ASSERT_NO_FATAL_FAILURE(RunChild(tell, told, status));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no private mounts here";
  ASSERT_EQ(WEXITSTATUS(status), 0) << told.en;
  const std::string above = (disk / "zemb").string(), folder = (disk / "zemb" / "wall").string();
  const platform::WORDS advice{"; the disk it is on is mounted read-only: remount it writable (sudo mount -o remount,rw " +
                                   disk.string() + ") or name a folder on another disk in ZEMB_WORK_DIR",
                               "；它所在的磁盘以只读方式挂载：请重新以可写方式挂载（sudo mount -o remount,rw " + disk.string() +
                                   "），或在 ZEMB_WORK_DIR 中指定另一块磁盘上的文件夹"};
  const platform::WORDS expected =
      platform::WORDS{"the work folder " + folder + " cannot be made (cannot create " + above + ": Read-only file system)",
                      "工作文件夹 " + folder + " 无法创建（无法创建 " + above + "：只读文件系统）"} +
      advice + platform::WORDS::Same("\n") +
      platform::WORDS{"the work folder " + (disk / "wall").string() + " cannot be written (Read-only file system)",
                      "工作文件夹 " + (disk / "wall").string() + " 无法写入（只读文件系统）"} +
      advice + platform::WORDS::Same("\n") +
      platform::WORDS{"the work folder " + (bound / "wall").string() + " cannot be written (Read-only file system)",
                      "工作文件夹 " + (bound / "wall").string() + " 无法写入（只读文件系统）"} +
      platform::WORDS{"; the disk it is on is mounted read-only: remount it writable (sudo mount -o remount,rw " +
                          bound.string() + ") or name a folder on another disk in ZEMB_WORK_DIR",
                      "；它所在的磁盘以只读方式挂载：请重新以可写方式挂载（sudo mount -o remount,rw " + bound.string() +
                          "），或在 ZEMB_WORK_DIR 中指定另一块磁盘上的文件夹"};
  EXPECT_EQ(told, expected);
}

// As a user who may not write into a folder above (root's /srv for anyone else): the refusal names the work
// folder, the folder above that could not be made with the true reason, and how to get one. Root may write
// anywhere, so the folders are made by a child that runs as nobody.
TEST_F(StartupConfigTest, AWorkFolderUnderAFolderTheUserMayNotWriteIsRefusedWithTheTrueReason) {
  fs::permissions(root, kOpen);
  const fs::path locked = root / "srv";
  fs::create_directory(locked);
  fs::permissions(locked, kOpen);
  const fs::path wanted = locked / "zemb" / "wall";
  platform::WORDS error;
  int status = 0;
  ASSERT_NO_FATAL_FAILURE(RunChild(
      [&] {
        if (::geteuid() != 0) {
          fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);  // as root's folder is to others
        }
        BecomeNobodyAsRoot();
        platform::WORDS unmade;
        if (MakeWorkFolder(wanted, &unmade)) ::_exit(1);
        return unmade;
      },
      error, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << error.en;
  const std::string above = (locked / "zemb").string();
  EXPECT_EQ(error, Refusal(wanted, {"cannot create " + above + ": Permission denied", "无法创建 " + above + "：权限不足"},
                           ChildUser()));
  EXPECT_FALSE(fs::exists(locked / "zemb"));
}

// A work folder that is there but not the user's to write (root's, made without -o): a missing store is refused
// as the folder, with the true reason and how to get one, and nothing is made in it; a store that is there
// already is taken as it is, without a refusal. Root may write anywhere, so the start runs in a child that
// runs as nobody.
TEST_F(StartupConfigTest, AWorkFolderTheUserMayNotWriteRefusesAMissingStoreWithTheTrueReason) {
  const fs::path othersData = OthersData();
  for (const bool storeThere : {false, true}) {
    SCOPED_TRACE(storeThere ? "store there" : "no store");
    const fs::path locked = root / (storeThere ? "with-store" : "empty");
    fs::create_directory(locked);
    if (storeThere) {
      ASSERT_EQ(LoadStartupConfig(data, locked).databaseError, platform::WORDS{});
    }
    fs::permissions(locked, ::geteuid() == 0 ? kOpen : kOpen & ~fs::perms::owner_write);
    platform::WORDS error;
    int status = 0;
    ASSERT_NO_FATAL_FAILURE(RunChild(
        [&] {
          BecomeNobodyAsRoot();
          return LoadStartupConfig(othersData, locked).databaseError;
        },
        error, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << error.en;
    const std::string advice = "sudo install -d -m 700 -o " + ChildUser() + " " + locked.string();
    const platform::WORDS refusal{"the work folder " + locked.string() + " cannot be written (Permission denied); name a "
                                  "folder this user may write in ZEMB_WORK_DIR, or let root give this one to the user "
                                  "once: " + advice,
                                  "工作文件夹 " + locked.string() + " 无法写入（权限不足）；请在 ZEMB_WORK_DIR 中指定当前用户"
                                  "能写入的文件夹，或由 root 将此文件夹交给该用户一次：" + advice};
    EXPECT_EQ(error, storeThere ? platform::WORDS{} : refusal);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(locked)) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, storeThere ? std::vector<std::string>{"Resource.db"} : std::vector<std::string>{});
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST_F(StartupConfigTest, ConfigIniValuesAreCutToTheirReadersBuffers) {
  const std::string title200 = std::string(100, 'T') + [] {
    std::string cjk;
    for (int i = 0; i < 100; ++i) cjk += "\xE6\xA0\x87";  // U+6807
    return cjk;
  }();
  struct Case {
    const char* what;
    std::string ini;
    std::string layout, title, password;
  };
  const Case cases[] = {
      {"defaults", "", "UI2", "ZEMB", "583920"},
      {"set values", "[UILAYOUT]\nLayout=UI1\n[APPTITLE]\nTitle=Wall A\n[ADMIN]\nLoginPwd=123\n", "UI1", "Wall A", "123"},
      {"long values", "[uilayout]\nlayout=ABCDEFGHIJKLMNOPQRST\n[APPTITLE]\nTitle=" + title200 +
                          "\n[ADMIN]\nLoginPwd=abcdefghijklmnopqrst\n",
       "ABCDEFGHIJKLMNO", title200.substr(0, 100 + 27 * 3), "abcdefghijklmno"},
      {"empty password", "[ADMIN]\nLoginPwd=\n", "UI2", "ZEMB", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni(c.ini);
    const StartupConfig config = LoadStartupConfig(data, work);
    EXPECT_EQ(config.uiLayout, c.layout);
    EXPECT_EQ(ReadAppTitle(config.configIniPath), c.title);
    EXPECT_TRUE(VerifyAdminPassword(config, c.password));
    EXPECT_FALSE(VerifyAdminPassword(config, c.password + "x"));
  }
}

TEST_F(StartupConfigTest, ClearStoredPasswordIsRewrittenAsAHashOnce) {
  WriteIni("; operator settings\n[ADMIN]\nLoginPwd=s3cret!\n[UILAYOUT]\nLayout=UI1\n");
  const StartupConfig first = LoadStartupConfig(data, work);
  const std::string rewritten = ReadBytes(Ini());
  EXPECT_EQ(rewritten.find("s3cret!"), std::string::npos) << rewritten;
  EXPECT_NE(rewritten.find("; operator settings"), std::string::npos) << "other lines stay";
  EXPECT_EQ(platform::IniGetString("ADMIN", "LoginPwd", "", 4096, Ini()), first.adminPassword);
  EXPECT_EQ(fs::status(Ini()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const StartupConfig second = LoadStartupConfig(data, work);
  EXPECT_EQ(ReadBytes(Ini()), rewritten) << "a stored hash is left as it is";
  EXPECT_TRUE(VerifyAdminPassword(second, "s3cret!"));
  EXPECT_EQ(second.uiLayout, "UI1");
}

}  // namespace
