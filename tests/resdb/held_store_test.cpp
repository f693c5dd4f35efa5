// The store the program holds: once its path names another file (the work folder moved and another put in its
// place while the program runs), nothing is written, neither into the other file nor into the one held, and the
// user hears of it once.
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/signal_records.h"
#include "core/type_codes.h"
#include "lorq_db_fixture.h"
#include "platform/file_id.h"
#include "resdb/held_store_gate.h"
#include "test_support.h"

namespace held_store_test {
namespace fs = std::filesystem;

constexpr char kAddGroup[] = "INSERT INTO ZEMB_GROUP (OID, NAME, LEAF, GROUPID) VALUES (?, ?, 'ZEMB_SIGNAL', '');";

class StoreHeldByTheProgram : public LorqDbFixture {
 protected:
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Moved(), ec);
  }
  // Where the test moves the work folder.
  fs::path Moved() const { return fs::path(path).parent_path().string() + "-moved"; }
  // A restore while the program runs: its folder moved aside, a new one with a store of its own in its place.
  void MoveTheFolderAndMakeAnother() {
    const fs::path work = fs::path(path).parent_path();
    fs::rename(work, Moved());
    fs::create_directory(work);
    ASSERT_EQ(resdb::CreateResourceDatabase(path, "123456").outcome, resdb::SchemaCreation::kCreated);
  }
  static std::shared_ptr<SIGNAL_RESOURCE> Signal(const std::string& name) {
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    signal->oid = "ZEMB_SIGNAL." + name;
    signal->type = restype::kSignal;
    signal->name = name;
    signal->output = sigtype::kVideo;
    return signal;
  }
  // Runs the statement compiled on the connection with a group's OID and name; whether it stored the row.
  static bool AddGroup(CppSQLite3Statement& add, const std::string& name) {
    try {
      add.Bind(1, "ZEMB_GROUP." + name);
      add.Bind(2, name);
      return add.ExecDML() == 1;
    } catch (const CppSQLite3Exception&) {
      return false;
    }
  }
};

TEST_F(StoreHeldByTheProgram, WritesNothingOnceItsPathNamesAnotherFileAndSaysSoOnce) {
  raw.Close();
  CLORQDB db;
  db.HoldFile(platform::FileIdAt(path));
  ASSERT_EQ(db.Open(path), (RESULT_PAIR{0, result_module::kDatabase}));
  RESULT_PAIR result;
  db.AddRes(nullptr, "ZEMB_CLIENT.admin", "ZEMB_SIGNAL.ROOT.ID", Signal("before"), result);
  EXPECT_FALSE(result.Failed());

  MoveTheFolderAndMakeAnother();
  const std::string held = test_support::ReadBytes(Moved() / "Resource.db");
  const std::string other = test_support::ReadBytes(path);

  test_support::ProblemCapture problems;
  // Through the connection this thread keeps on the held file: SQLite refuses it, and the user hears why.
  db.AddRes(nullptr, "ZEMB_CLIENT.admin", "ZEMB_SIGNAL.ROOT.ID", Signal("after"), result);
  EXPECT_TRUE(result.Failed());
  EXPECT_EQ(problems.Told(), std::vector<platform::WORDS>{resdb::StoreMovedWords(path)});
  // Through connections opened anew, which open the other file.
  const auto opened = db.OpenPrivateConnection();
  ASSERT_TRUE(opened);
  EXPECT_NE(opened->ExecDML("DELETE FROM ZEMB_GROUP"), 0);
  const auto transaction = db.OpenConnection();
  ASSERT_TRUE(transaction);
  EXPECT_NE(transaction->ExecDML("DELETE FROM ZEMB_GROUP"), 0);
  std::thread([&] {
    db.AddRes(nullptr, "ZEMB_CLIENT.admin", "ZEMB_SIGNAL.ROOT.ID", Signal("elsewhere"), result);
  }).join();
  EXPECT_TRUE(result.Failed());
  EXPECT_EQ(problems.Problems(),
            std::vector<std::string>{"the store " + path + " was moved or replaced while the program ran: nothing more "
                                     "is saved in this run; restart the program"})
      << "told once";
  EXPECT_EQ(resdb::StoreMovedWords(path).zh,
            "存储 " + path + " 在本程序运行时被移走或替换，本次运行不再保存任何修改；请重新启动本程序");
  EXPECT_TRUE(test_support::ReadBytes(Moved() / "Resource.db") == held) << "the held file is not written";
  EXPECT_TRUE(test_support::ReadBytes(path) == other) << "the other file is not written";
}

// A store moved aside and back (the same file) while the program runs: what was said holds, nothing more is saved
// in this run, neither through the connection kept on the held file nor through one opened while it was away (on
// the store put in its place, since moved aside itself), and it is told once.
TEST_F(StoreHeldByTheProgram, MovedAsideAndBackItSavesNothingMoreInThisRun) {
  raw.Close();
  CLORQDB db;
  db.HoldFile(platform::FileIdAt(path));
  ASSERT_EQ(db.Open(path), (RESULT_PAIR{0, result_module::kDatabase}));
  const auto heldFile = platform::FileIdAt(path);
  RESULT_PAIR result;
  db.AddRes(nullptr, "ZEMB_CLIENT.admin", "ZEMB_SIGNAL.ROOT.ID", Signal("before"), result);
  EXPECT_FALSE(result.Failed());

  test_support::ProblemCapture problems;
  MoveTheFolderAndMakeAnother();
  // Opened while it is away, and written nothing through until it is back.
  const auto away = db.OpenPrivateConnection();
  ASSERT_TRUE(away);
  const fs::path work = fs::path(path).parent_path(), other = work.string() + "-other";
  fs::rename(work, other);
  fs::rename(Moved(), work);
  ASSERT_EQ(platform::FileIdAt(path), heldFile) << "the held store is back";
  const std::string held = test_support::ReadBytes(path);
  const std::string replaced = test_support::ReadBytes(other / "Resource.db");

  db.AddRes(nullptr, "ZEMB_CLIENT.admin", "ZEMB_SIGNAL.ROOT.ID", Signal("after"), result);
  EXPECT_TRUE(result.Failed());
  CppSQLite3Statement addAway = away->CompileStatement(kAddGroup);
  EXPECT_FALSE(AddGroup(addAway, "away")) << "the connection opened while it was away writes nothing";
  const auto back = db.OpenPrivateConnection();
  ASSERT_TRUE(back);
  CppSQLite3Statement addBack = back->CompileStatement(kAddGroup);
  EXPECT_FALSE(AddGroup(addBack, "back"));
  EXPECT_EQ(problems.Told(), std::vector<platform::WORDS>{resdb::StoreMovedWords(path)});
  EXPECT_TRUE(test_support::ReadBytes(path) == held) << "the held file is not written";
  EXPECT_TRUE(test_support::ReadBytes(other / "Resource.db") == replaced) << "nor the one put in its place";
  fs::remove_all(other);
}

// Where the program holds no file (a store opened by a tool), its path is not looked at: a connection opened anew
// writes the file the path names.
TEST_F(StoreHeldByTheProgram, WithoutAFileHeldNothingIsRefused) {
  raw.Close();
  CLORQDB db;
  ASSERT_EQ(db.Open(path), (RESULT_PAIR{0, result_module::kDatabase}));
  MoveTheFolderAndMakeAnother();
  const auto opened = db.OpenPrivateConnection();
  ASSERT_TRUE(opened);
  CppSQLite3Statement add = opened->CompileStatement(kAddGroup);
  EXPECT_TRUE(AddGroup(add, "after"));
}
}  // namespace held_store_test
