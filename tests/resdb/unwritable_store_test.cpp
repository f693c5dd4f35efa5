// A store that this process may not write: its open names the file or folder that refuses it and what to do,
// once until a write works again; a write that fails for another reason names none.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/signal_records.h"
#include "core/type_codes.h"
#include "resdb/db_result.h"
#include "resdb/store_refusal.h"
#include "lorq_db_fixture.h"
#include "test_support.h"

namespace {

constexpr char kAdmin[] = "ZEMB_CLIENT.admin";

std::shared_ptr<SIGNAL_RESOURCE> Signal(const std::string& name) {
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->type = restype::kSignal;
  signal->oid = "ZEMB_SIGNAL." + name;
  signal->name = name;
  return signal;
}

RESULT_PAIR Add(CLORQDB& db, const std::string& name) {
  RESULT_PAIR result;
  db.AddRes(nullptr, kAdmin, "ZEMB_SIGNAL.ROOT.ID", Signal(name), result);
  return result;
}

class UnwritableStore : public LorqDbFixture {};

TEST_F(UnwritableStore, AWriteThatFailsForAnotherReasonNamesNoFile) {
  test_support::ProblemCapture problems;
  ASSERT_FALSE(Add(store, "cam").Failed());
  EXPECT_EQ(Add(store, "cam"), resdb::DbResult(resdb::kOidInUse));
  EXPECT_TRUE(problems.Problems().empty());
}

// As a user who may not write there (the superuser writes anywhere): the file read-only, or its folder,
// where the journal of a write is made. The open tells it, with what gives the user the right (root's file
// given to nobody, as root runs the test; one's own made writable), and a failed save does not tell it again.
TEST_F(UnwritableStore, TheOpenNamesTheFileOrFolderThatRefusesSavesAndWhatToDoOnce) {
  const std::filesystem::path folder = path.substr(0, path.rfind('/'));
  const auto remedy = [](const std::string& refused, const char* ownMode) {
    if (geteuid() != 0) return std::string("(Permission denied); nothing is saved until ") + ownMode + refused;
    const passwd* nobody = getpwuid(65534);
    const std::string user = nobody ? nobody->pw_name : "65534";
    return "(Permission denied: it is root's, and this user is " + user +
           "); nothing is saved until root gives it to this user: sudo chown " + user + " " + refused;
  };
  struct CASE {
    const char* what;
    mode_t fileMode, folderMode;
    std::string problem;
  } cases[] = {
      {"the file", 0444, 0755,
       "the resource store " + path + " cannot be written " + remedy(path, "it can be: chmod u+w ")},
      {"the folder", 0666, 0555,
       "the resource store " + path + " cannot be written: its folder " + folder.string() + " takes no new files " +
           remedy(folder.string(), "it does: chmod u+wx ")},
  };
  raw.Close();
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    EXPECT_EXIT(
        {
          if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
          test_support::ProblemCapture problems;
          CLORQDB db;
          if (db.Open(path) != resdb::DbResult(resdb::kOk)) _exit(3);
          if (problems.Problems() != std::vector<std::string>{c.problem}) _exit(4);
          if (!Add(db, "cam").Failed() || !Add(db, "news").Failed()) _exit(5);
          _exit(problems.Problems() == std::vector<std::string>{c.problem} ? 0 : 6);
        },
        ::testing::ExitedWithCode(0), "");
    chmod(folder.c_str(), 0755);
    chmod(path.c_str(), 0600);
  }
}

// A store this user may not read (another's restored from an owner-only backup: root's given to nobody, as root
// runs the test; one's own made unreadable): the open fails and tells it in one line, with what gives the user
// the right, in place of SQLite's code.
TEST_F(UnwritableStore, TheOpenOfAStoreTheUserMayNotReadNamesWhoseItIsAndWhatToDo) {
  raw.Close();
  const bool asRoot = geteuid() == 0;
  const passwd* nobody = getpwuid(65534);
  const std::string user = asRoot ? (nobody ? nobody->pw_name : "65534") : "";
  const std::filesystem::path folder = path.substr(0, path.rfind('/'));
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  struct CASE {
    const char* what;
    bool another;  // root's, read as nobody
    mode_t mode;
    std::string problem;
  } cases[] = {
      {"another's", true, 0600,
       "the resource store " + path + " cannot be read (Permission denied: it is root's, and this user is " + user +
           "); nothing is shown or saved until root gives it to this user: sudo chown " + user + " " + path},
      {"one's own", false, 0200,
       "the resource store " + path +
           " cannot be read (Permission denied); nothing is shown or saved until it can be: chmod u+rw " + path},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.another && !asRoot) continue;  // only root makes a file another's
    if (asRoot) {
      ASSERT_EQ(chown(path.c_str(), c.another ? 0 : 65534, c.another ? 0 : 65534), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    EXPECT_EXIT(
        {
          if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
          test_support::ProblemCapture problems;
          CLORQDB db;
          if (db.Open(path) != resdb::DbResult(resdb::kCannotOpen)) _exit(3);
          _exit(problems.Problems() == std::vector<std::string>{c.problem} ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
  }
  if (asRoot) chown(path.c_str(), 0, 0);
  chmod(path.c_str(), 0600);
  chmod(folder.c_str(), 0700);
}

// The store and its folder are the user's own: the user makes the file read-only, writable and read-only
// again; the store is opened anew each time, as at a start.
TEST_F(UnwritableStore, AfterAWriteWorksAgainTheNextRefusalIsToldAgain) {
  const std::filesystem::path folder = path.substr(0, path.rfind('/'));
  const std::string problem = "the resource store " + path +
                              " cannot be written (Permission denied); nothing is saved until it can be: chmod u+w " +
                              path;
  raw.Close();
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        test_support::ProblemCapture problems;
        CLORQDB db;
        if (chmod(path.c_str(), 0444) != 0 || db.Open(path).Failed() || !Add(db, "cam").Failed()) _exit(3);
        if (chmod(path.c_str(), 0644) != 0 || db.Open(path).Failed() || Add(db, "cam").Failed()) _exit(4);
        if (chmod(path.c_str(), 0444) != 0 || db.Open(path).Failed() || !Add(db, "news").Failed()) _exit(5);
        _exit(problems.Problems() == std::vector<std::string>{problem, problem} ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
}

// A file that is no store: the open tells what it is and what gets the program a store again, in both languages of
// the interface, and leaves the file as it is. A store whose header is SQLite's but which fails otherwise is told
// with SQLite's words, not as something else.
TEST_F(UnwritableStore, AFileThatIsNoStoreIsToldWithWhatToDoInBothLanguages) {
  raw.Close();
  const std::string aside = "mv " + path + " " + path + ".aside";
  const platform::WORDS noStore{
      "the resource store " + path + " is no store: it does not begin as an SQLite database does (a file of another "
          "kind, or a store overwritten from its start); put the store back from a backup, or move this file aside (" +
          aside + ") and start the program again, which makes a new, empty store",
      "资源库 " + path + " 不是资源库：它的开头不是 SQLite 数据库的开头（另一种文件，或从开头被覆盖的资源库）；请从备份恢复"
          "资源库，或把此文件移开（" + aside + "）后重新启动程序，程序会新建一个空的资源库"};
  std::string badPageSize(std::string("SQLite format 3\0", 16) + std::string(4080, '\0'));
  badPageSize[16] = 0x7F;  // no page size SQLite knows
  const platform::WORDS sqlites{"the resource store " + path + " cannot be opened: file is not a database",
                                "资源库 " + path + " 无法打开：file is not a database"};
  const struct {
    const char* what;
    std::string bytes;
    platform::WORDS told;
  } cases[] = {
      {"bytes of nothing", std::string(4096, 'x'), noStore},
      {"a text shorter than the header", "x\n", noStore},
      {"SQLite's header cut before its end", "SQLite format 3", noStore},
      {"a picture", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(600, '\0'), noStore},
      {"SQLite's header, a page size it does not know", badPageSize, sqlites},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::WriteBytes(path, c.bytes);
    test_support::ProblemCapture problems;
    CLORQDB db;
    EXPECT_EQ(db.Open(path), resdb::DbResult(resdb::kCannotOpen));
    EXPECT_EQ(problems.Told(), std::vector<platform::WORDS>{c.told});
    EXPECT_TRUE(test_support::ReadBytes(path) == c.bytes);
  }
}

// Each refusal's line in the interface's Chinese: the reason in its words, what is not done until when, and the
// command that gives the right as it is.
TEST(StoreRefusalLine, EachRefusalIsToldInChineseWithTheSameAdvice) {
  const std::string store = "/srv/zemb/Resource.db";
  const platform::WORDS denied = platform::SystemWords(EACCES);
  const struct {
    const char* what;
    platform::ACCESS_REFUSAL refusal;
    resdb::StoreUse use;
    std::string line;
  } cases[] = {
      {"another's, read", {store, false, denied, true, "operator", "root"}, resdb::StoreUse::kRead,
       "资源库 /srv/zemb/Resource.db 无法读取（权限不足：它属于 root，而当前用户是 operator）；在 root 把它交给当前用户之"
       "前，不会显示或保存任何内容：sudo chown operator /srv/zemb/Resource.db"},
      {"another's folder, written", {"/srv/zemb", true, denied, true, "operator", "root"}, resdb::StoreUse::kWrite,
       "资源库 /srv/zemb/Resource.db 无法写入：其所在文件夹 /srv/zemb 不能新建文件（权限不足：它属于 root，而当前用户是 "
       "operator）；在 root 把它交给当前用户之前，不会保存任何内容：sudo chown operator /srv/zemb"},
      {"one's own, read", {store, false, denied, true, "operator", ""}, resdb::StoreUse::kRead,
       "资源库 /srv/zemb/Resource.db 无法读取（权限不足）；在它能读取之前，不会显示或保存任何内容：chmod u+rw "
       "/srv/zemb/Resource.db"},
      {"one's own, written", {store, false, denied, true, "operator", ""}, resdb::StoreUse::kWrite,
       "资源库 /srv/zemb/Resource.db 无法写入（权限不足）；在它能写入之前，不会保存任何内容：chmod u+w "
       "/srv/zemb/Resource.db"},
      {"one's own folder", {"/srv/zemb", true, denied, true, "operator", ""}, resdb::StoreUse::kWrite,
       "资源库 /srv/zemb/Resource.db 无法写入：其所在文件夹 /srv/zemb 不能新建文件（权限不足）；在该文件夹能新建文件之"
       "前，不会保存任何内容：chmod u+wx /srv/zemb"},
      {"a read-only medium", {store, false, platform::SystemWords(EROFS)}, resdb::StoreUse::kWrite,
       "资源库 /srv/zemb/Resource.db 无法写入（只读文件系统）；在它能写入之前，不会保存任何内容"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(resdb::StoreRefusalLine(store, c.refusal, c.use).zh, c.line);
  }
}

}  // namespace
