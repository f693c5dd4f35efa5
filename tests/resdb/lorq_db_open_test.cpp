// Opening the store: table objects, root groups, and the files that cannot serve as the store.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/type_codes.h"
#include "resdb/connection_pool.h"
#include "resdb/db_result.h"
#include "resdb/read_columns.h"
#include "lorq_db_fixture.h"
#include "test_support.h"

namespace {
using resdb::DbResult;

class LorqDbOpen : public LorqDbFixture {
 protected:
  // Every row of ZEMB_GROUP as "OID|NAME|LEAF|GROUPID", in OID order.
  std::vector<std::string> GroupRows() {
    std::vector<std::string> rows;
    for (auto q = raw.ExecQuery("SELECT OID, NAME, LEAF, GROUPID FROM ZEMB_GROUP ORDER BY OID"); !q.Eof(); q.NextRow())
      rows.push_back(q.GetStringField(0) + "|" + q.GetStringField(1) + "|" + q.GetStringField(2) + "|" +
                     q.GetStringField(3, "NULL"));
    return rows;
  }
};

TEST_F(LorqDbOpen, FreshStoreKeepsTheScriptsRootRowsAndGetsATableForEveryType) {
  const auto seeded = GroupRows();
  ASSERT_EQ(seeded.size(), 25u);
  CLORQDB db;
  EXPECT_EQ(db.Open(path), DbResult(resdb::kOk));
  EXPECT_EQ(db.DatabasePath(), path);
  EXPECT_EQ(db.TableCount(), 27u);
  EXPECT_EQ(GroupRows(), seeded);
  EXPECT_EQ(db.Open(path), DbResult(resdb::kOk));  // a second open changes nothing
  EXPECT_EQ(db.TableCount(), 27u);
  EXPECT_EQ(GroupRows(), seeded);
  EXPECT_EQ(Count("ZEMB_GROUP WHERE OID = 'RT_NOTSUPPORTED' AND NAME = 'ZEMB_BHPROCNDECOLLATOR'"), 1);

  // Codes without a table of their own get the default table, which has no names at all.
  struct Case {
    std::int32_t type;
    std::int32_t tableType;
    const char* tableName;
    const char* rootGroup;
  };
  for (const Case& c : std::vector<Case>{{restype::kUnit, restype::kUnit, "ZEMB_UNIT", "ZEMB_UNIT.ROOT.ID"},
                                         {restype::kGroup, restype::kGroup, "ZEMB_GROUP", "ZEMB_GROUP.ROOT.ID"},
                                         {restype::kNotSupported, 0, "", ""},
                                         {0x7777, 0, "", ""}}) {
    EXPECT_EQ(db.GetTable(c.type).Type(), c.tableType) << c.type;
    EXPECT_EQ(db.GetTable(c.type).TableName(), c.tableName) << c.type;
    EXPECT_EQ(db.GetTable(c.type).RootGroupOid(), c.rootGroup) << c.type;
  }
  // Through the default table nothing is listed, and no write is taken for done.
  LORQ_RESOURCE_LIST out;
  EXPECT_EQ(db.ListAll(nullptr, "ZEMB_CLIENT.admin", 0x7777, true, out), DbResult(resdb::kFailed));
  EXPECT_TRUE(out.empty());
  RESULT_PAIR result;
  std::string group;
  db.DelRes(nullptr, "ZEMB_CLIENT.admin", std::make_shared<LORQ_RESOURCE>("x", 0x7777, "x"), result, group, nullptr);
  EXPECT_EQ(result, DbResult(resdb::kFailed));
}

TEST_F(LorqDbOpen, MissingRootRowsAreMadeAndAClashingUserGroupIsKept) {
  Exec("DELETE FROM ZEMB_GROUP WHERE OID IN ('ZEMB_SIGNAL.ROOT.ID', 'ZEMB_VWALL.ROOT.ID');");
  Exec("UPDATE ZEMB_GROUP SET NAME = 'renamed' WHERE OID = 'ZEMB_SCENE.ROOT.ID';");
  Exec("INSERT INTO ZEMB_GROUP (OID, NAME, LEAF, GROUPID) VALUES ('ZEMB_GROUP.mine', 'ZEMB_SIGNAL', 'ZEMB_SIGNAL', '');");
  CLORQDB db;
  EXPECT_EQ(db.Open(path), DbResult(resdb::kOk));
  EXPECT_EQ(Scalar("SELECT NAME FROM ZEMB_GROUP WHERE OID = 'ZEMB_GROUP.mine'"), "ZEMB_SIGNAL");
  EXPECT_EQ(Count("ZEMB_GROUP WHERE OID = 'ZEMB_SIGNAL.ROOT.ID'"), 0);  // the user's group holds its place
  EXPECT_EQ(Scalar("SELECT LEAF FROM ZEMB_GROUP WHERE OID = 'ZEMB_VWALL.ROOT.ID'"), "ZEMB_VWALL");
  EXPECT_EQ(Scalar("SELECT NAME FROM ZEMB_GROUP WHERE OID = 'ZEMB_SCENE.ROOT.ID'"), "ZEMB_SCENE");
}

TEST_F(LorqDbOpen, FailsOnWhatCannotServeAsTheStore) {
  const std::string garbage = folder.File("garbage.db");
  std::ofstream(garbage) << std::string(4096, 'x');
  const std::string empty = folder.File("empty.db");
  std::ofstream{empty};
  std::filesystem::create_directory(folder.File("a-folder.db"));
  for (const std::string& file : {garbage, empty, folder.File("a-folder.db"), folder.File("no/such/folder/x.db")}) {
    CLORQDB db;
    db.SetNoticeLink(link);
    EXPECT_EQ(db.Open(file), DbResult(resdb::kCannotOpen)) << file;
    RESULT_PAIR result;
    db.SetMatrixScript(nullptr, "m", "s", result);
    EXPECT_NE(result, DbResult(resdb::kOk)) << file;
  }
  EXPECT_EQ(std::filesystem::file_size(garbage), 4096u);  // left as it was
  EXPECT_TRUE(link->texts.empty());
}

TEST_F(LorqDbOpen, FailsWhenSeedingFailsAndLeavesTheRowsAsTheyWere) {
  Exec("DELETE FROM ZEMB_GROUP WHERE OID = 'ZEMB_SIGNAL.ROOT.ID';");
  Exec("CREATE TRIGGER refuse BEFORE INSERT ON ZEMB_GROUP WHEN NEW.OID = 'ZEMB_SIGNAL.ROOT.ID' "
       "BEGIN SELECT RAISE(ABORT, 'forced'); END;");
  const auto before = GroupRows();
  CLORQDB db;
  EXPECT_EQ(db.Open(path), DbResult(resdb::kCannotOpen));
  EXPECT_EQ(GroupRows(), before);
}

// The store's change counter (bytes 24 to 27 of the file), which every committed write advances.
std::string ChangeCounter(const std::string& file) { return test_support::ReadBytes(file).substr(24, 4); }

TEST_F(LorqDbOpen, AnUnchangedStoreIsNotWritten) {
  raw.Close();
  const std::string counter = ChangeCounter(path);
  for (int i = 0; i < 2; ++i) {
    CLORQDB db;
    EXPECT_EQ(db.Open(path), DbResult(resdb::kOk));
    EXPECT_EQ(db.TableCount(), 27u);
  }
  EXPECT_EQ(ChangeCounter(path), counter);
}

TEST_F(LorqDbOpen, OpeningAMissingFileCreatesNothing) {
  test_support::ProblemCapture problems;
  const std::string missing = folder.File("missing.db");
  CLORQDB db;
  EXPECT_EQ(db.Open(missing), DbResult(resdb::kCannotOpen));
  EXPECT_FALSE(std::filesystem::exists(missing));
  // Nor does any later operation on the store, which would leave an empty file that no start fills.
  LORQ_RESOURCE_LIST out;
  db.ListAll(nullptr, "ZEMB_CLIENT.admin", restype::kSignal, true, out);
  RESULT_PAIR result;
  db.SetMatrixScript(nullptr, "m", "s", result);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(resdb::OpenStoreConnection(missing), nullptr);
  EXPECT_FALSE(std::filesystem::exists(missing));
  ASSERT_FALSE(problems.Problems().empty());
  EXPECT_NE(problems.Problems()[0].find(missing), std::string::npos) << problems.Problems()[0];
}

TEST_F(LorqDbOpen, ADamagedStoreIsReportedWithItsPathAndReason) {
  const std::string garbage = folder.File("garbage.db");
  std::ofstream(garbage) << std::string(4096, 'x');
  test_support::ProblemCapture problems;
  CLORQDB db;
  EXPECT_EQ(db.Open(garbage), DbResult(resdb::kCannotOpen));
  ASSERT_EQ(problems.Problems().size(), 1u);
  EXPECT_NE(problems.Problems()[0].find(garbage + " is no store"), std::string::npos) << problems.Problems()[0];
}

// Read-only media, as a user who may not write the file or its folder (the superuser writes anywhere): a
// store that needs nothing opens for reading; one whose seeding must write cannot be opened.
TEST_F(LorqDbOpen, OpensForReadingOnReadOnlyMediaWhenNothingNeedsWriting) {
  const std::string store = folder.File("ro/Resource.db");
  const std::string needsRoot = folder.File("ro/NeedsRoot.db");
  std::filesystem::create_directory(folder.File("ro"));
  Exec("INSERT INTO ZEMB_SIGNAL (OID, NAME, GROUPID) VALUES ('ZEMB_SIGNAL.s1', 's1', 'ZEMB_SIGNAL.ROOT.ID');");
  std::filesystem::copy_file(path, store);
  Exec("DELETE FROM ZEMB_GROUP WHERE OID = 'ZEMB_SIGNAL.ROOT.ID';");
  std::filesystem::copy_file(path, needsRoot);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(folder.File("ro").c_str(), 0555), 0);
  ASSERT_EQ(chmod(store.c_str(), 0444), 0);
  ASSERT_EQ(chmod(needsRoot.c_str(), 0444), 0);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        CLORQDB db;
        if (db.Open(store) != DbResult(resdb::kOk)) _exit(3);
        LORQ_RESOURCE_LIST out;
        db.ListAll(nullptr, "ZEMB_CLIENT.admin", restype::kSignal, false, out);
        if (out.size() != 1) _exit(4);
        CLORQDB other;
        _exit(other.Open(needsRoot) == DbResult(resdb::kCannotOpen) ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
  chmod(folder.File("ro").c_str(), 0755);
}
}  // namespace

namespace {
// A store without some of its tables opens, and is reported damaged, naming them; a whole one is not.
TEST_F(LorqDbOpen, AStoreWithoutSomeOfItsTablesIsReportedNamingThem) {
  {
    test_support::ProblemCapture problems;
    CLORQDB db;
    EXPECT_EQ(db.Open(path), DbResult(resdb::kOk));
    EXPECT_TRUE(problems.Problems().empty()) << problems.Problems().front();
  }
  {
    CppSQLite3DB raw;
    ASSERT_TRUE(raw.Open(path));
    ASSERT_EQ(raw.ExecDML("DROP TABLE ZEMB_SIGNAL; DROP TABLE SCENE_WINDOW;"), 0) << raw.LastError();
  }
  test_support::ProblemCapture problems;
  CLORQDB db;
  EXPECT_EQ(db.Open(path), DbResult(resdb::kOk));
  ASSERT_EQ(problems.Problems().size(), 1u);
  const std::string problem = problems.Problems()[0];
  EXPECT_NE(problem.find("the resource store " + path + " is damaged: it has no table SCENE_WINDOW, ZEMB_SIGNAL"),
            std::string::npos)
      << problem;
}
}  // namespace

namespace {
// A store copied in from elsewhere keeps the copy's mode; opening it takes from the others what its owner
// alone may have (the owner keeps what he had, a read-only store stays read-only).
TEST_F(LorqDbOpen, AStoreOthersMayReadBecomesItsOwnersAlone) {
  struct MODE_CASE {
    mode_t before, after;
  };
  for (const MODE_CASE c : {MODE_CASE{0644, 0600}, MODE_CASE{0666, 0600}, MODE_CASE{0604, 0600}, MODE_CASE{0444, 0400},
                            MODE_CASE{0600, 0600}, MODE_CASE{0400, 0400}}) {
    const std::string copy = folder.File("copy-" + std::to_string(c.before) + ".db");
    std::filesystem::copy_file(path, copy);
    ASSERT_EQ(chmod(copy.c_str(), c.before), 0);
    CLORQDB db;
    EXPECT_EQ(db.Open(copy), DbResult(resdb::kOk)) << std::oct << c.before;
    struct stat status {};
    ASSERT_EQ(stat(copy.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, c.after) << std::oct << c.before;
  }
}

// The columns the program reads are the schema's, table by table in its order: a fresh store lacks none.
TEST_F(LorqDbOpen, TheReadColumnsAreThoseOfTheSchemaInItsOrder) {
  std::vector<std::string> schema, read;
  for (auto t = raw.ExecQuery("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"); !t.Eof(); t.NextRow()) {
    std::string columns;
    for (auto c = raw.ExecQuery("PRAGMA table_info([" + t.GetStringField(0) + "])"); !c.Eof(); c.NextRow()) {
      columns += (columns.empty() ? "" : " ") + c.GetStringField(1);
    }
    schema.push_back(t.GetStringField(0) + ": " + columns);
  }
  for (const resdb::TABLE_COLUMNS& table : resdb::ReadColumns()) {
    read.push_back(std::string(table.table) + ": " + std::string(table.columns));
  }
  EXPECT_EQ(read, schema);
  EXPECT_TRUE(resdb::MissingColumns(raw).empty());
}

// A column renamed or dropped (the store opens; its statements or its rows' positions fail) is reported with
// its table, once for the store, and the store is left as it was.
TEST_F(LorqDbOpen, AStoreWithoutSomeOfTheColumnsItReadsIsReportedNamingThemAndLeftAsItIs) {
  Exec("ALTER TABLE ZEMB_SIGNAL RENAME COLUMN NAME TO TITLE;");
  Exec("ALTER TABLE ZEMB_VWALL DROP COLUMN [ROW];");
  Exec("ALTER TABLE zemb_vwall RENAME COLUMN [column] TO COLS;");
  Exec("ALTER TABLE SCENE_WINDOW RENAME COLUMN [Left] TO [left];");  // a name differing in case only is the same
  Exec("ALTER TABLE ZEMB_UNIT RENAME COLUMN OID TO oid;");
  // SQLite answers OID with the row number when no column has that name: the column is missing all the same.
  Exec("ALTER TABLE ZEMB_SIGNAL RENAME COLUMN OID TO IDENT;");
  Exec("ALTER TABLE OUTCHANNELPORT RENAME COLUMN OID TO DEVICE;");
  Exec("DROP TABLE SIGNALCIRCLELIST;");                                // a missing table is told as such
  raw.Close();
  const std::string before = test_support::ReadBytes(path);
  test_support::ProblemCapture problems;
  CLORQDB db;
  EXPECT_EQ(db.Open(path), DbResult(resdb::kOk));
  ASSERT_EQ(problems.Problems().size(), 2u);
  EXPECT_NE(problems.Problems()[0].find("it has no table SIGNALCIRCLELIST"), std::string::npos) << problems.Problems()[0];
  EXPECT_EQ(problems.Problems()[1], "the resource store " + path +
                                        " is damaged: it has no column OUTCHANNELPORT.OID, ZEMB_VWALL.ROW, "
                                        "ZEMB_VWALL.COLUMN, ZEMB_SIGNAL.OID, ZEMB_SIGNAL.NAME; the rows of those "
                                        "tables can be neither read nor stored whole");
  EXPECT_EQ(test_support::ReadBytes(path), before) << "nothing in the store is changed";
}
}  // namespace

namespace {
// Makes the file's header claim free pages its free list does not hold: a damage SQLite's quick check finds
// and that reading the tables does not meet.
void ClaimFreePages(const std::string& path, std::uint8_t pages) {
  std::string bytes = test_support::ReadBytes(path);
  ASSERT_GT(bytes.size(), 40u);
  bytes.replace(36, 4, std::string("\0\0\0", 3) + static_cast<char>(pages));
  test_support::WriteBytes(path, bytes);
}

// A store that fails SQLite's quick check opens and is read, is reported damaged with what SQLite found, and
// nothing is written into it: neither its missing root rows nor what is stored through it.
TEST_F(LorqDbOpen, AStoreThatFailsTheQuickCheckIsReportedAndReadButNotWritten) {
  EXPECT_TRUE(store.StoreIsSound());
  Exec("INSERT INTO ZEMB_SIGNAL (OID, NAME, GROUPID) VALUES ('ZEMB_SIGNAL.s1', 's1', 'ZEMB_SIGNAL.ROOT.ID');");
  Exec("DELETE FROM ZEMB_GROUP WHERE OID = 'ZEMB_SCENE.ROOT.ID';");
  raw.Close();
  ClaimFreePages(path, 7);
  const std::string before = test_support::ReadBytes(path);
  test_support::ProblemCapture problems;
  CLORQDB db;
  EXPECT_EQ(db.Open(path), DbResult(resdb::kOk));
  EXPECT_FALSE(db.StoreIsSound());
  ASSERT_EQ(problems.Problems().size(), 1u);
  EXPECT_EQ(problems.Problems()[0], "the resource store " + path +
                                        " is damaged: SQLite's quick check finds \"Main freelist: size is 0 but "
                                        "should be 7\"; what can be read of it is shown, and nothing is stored into "
                                        "it in this run");
  LORQ_RESOURCE_LIST signals;
  EXPECT_EQ(db.ListAll(nullptr, "ZEMB_CLIENT.admin", restype::kSignal, false, signals), DbResult(resdb::kOk));
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_EQ(signals[0]->name, "s1");
  auto added = std::make_shared<LORQ_RESOURCE>("ZEMB_SIGNAL.s2", restype::kSignal, "s2");
  RESULT_PAIR result;
  db.AddRes(nullptr, "ZEMB_CLIENT.admin", "ZEMB_SIGNAL.ROOT.ID", added, result);
  EXPECT_TRUE(result.Failed());
  signals[0]->name = "renamed";
  std::string group;
  db.ModRes(nullptr, signals[0], result, group);
  EXPECT_TRUE(result.Failed());
  const auto transaction = db.OpenConnection();
  ASSERT_TRUE(transaction);
  EXPECT_NE(transaction->ExecDML("DELETE FROM ZEMB_SIGNAL"), 0);
  EXPECT_TRUE(test_support::ReadBytes(path) == before) << "nothing in the store is changed";
}
}  // namespace
