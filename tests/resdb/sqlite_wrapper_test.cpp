/*
 * Fixes the behaviour of the SQLite wrapper that its callers build on: compiling, binding,
 * reading, transactions, name order and the write gate. The tests on the SqliteWrapper fixture
 * share one database file with a small table t, and some open a second connection to that file to
 * see locks and writes from outside. Errors arrive in two ways: ExecDML on the connection returns
 * SQLite's code, while a compiled statement throws CppSQLite3Exception when it is bound or run.
 */
#include "resdb/sqlite_wrapper.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text.h"

#include "resdb/sqlite_manager.h"
#include "resdb/sqlite_savepoint.h"
#include "test_support.h"

namespace {

class SqliteWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.Open(folder.File("w.db")));
    // The constraint tests need NAME to be unique. SQLite lets several NULL names through such a
    // constraint.
    ASSERT_EQ(db.ExecDML("CREATE TABLE t (NAME VARCHAR UNIQUE, N INTEGER);"), 0);
  }
  // HasStatement must be asked before Eof, which throws when the SQL did not compile. Bad SQL
  // therefore gives an empty list here, the same as a query without rows.
  std::vector<std::string> Names(const std::string& sql) {
    std::vector<std::string> names;
    for (auto q = db.ExecQuery(sql); q.HasStatement() && !q.Eof(); q.NextRow()) names.push_back(q.GetStringField(0));
    return names;
  }
  int Count() { return db.ExecQuery("SELECT count(*) FROM t").GetIntField(0); }

  // Declared before db so that it is destroyed after it: the connection goes while its folder
  // still stands.
  test_support::TempFolder folder;
  CppSQLite3DB db;
};

// A failed Open leaves an object that can still be called: running SQL gives SQLITE_MISUSE, and
// the busy timeout reads its default of 60000 milliseconds.
TEST(SqliteWrapperOpen, MissingFolderFailsWithoutThrowing) {
  test_support::TempFolder folder;
  CppSQLite3DB db;
  EXPECT_FALSE(db.Open(folder.File("no/such/folder/x.db")));
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(db.ExecDML("SELECT 1"), SQLITE_MISUSE);
  EXPECT_EQ(db.BusyTimeout(), 60000);
}

TEST(SqliteWrapperException, MessageNamesTheCode) {
  struct Case {
    int code;
    const char* expected;
  };
  // 1000 is the wrapper's own code. Extended codes are not cut down to their primary one: 2067 is
  // 8 * 256 + 19, a unique violation, yet it is reported as unknown and not as SQLITE_CONSTRAINT.
  for (const Case& c : std::vector<Case>{{0, "SQLITE_OK[0]: x"},
                                        {5, "SQLITE_BUSY[5]: x"},
                                        {25, "SQLITE_RANGE[25]: x"},
                                        {100, "SQLITE_ROW[100]: x"},
                                        {101, "SQLITE_DONE[101]: x"},
                                        {1000, "CPPSQLITE_ERROR[1000]: x"},
                                        {26, "UNKNOWN_ERROR[26]: x"},
                                        {2067, "UNKNOWN_ERROR[2067]: x"},
                                        {-3, "UNKNOWN_ERROR[-3]: x"}}) {
    EXPECT_EQ(CppSQLite3Exception(c.code, "x").Message(), c.expected);
  }
}

// Compiling bad SQL does not throw. The error is kept and raised by the first call that needs the
// statement, so code that only compiles must ask IsCompiled.
TEST_F(SqliteWrapper, MalformedStatementFailsAtFirstUseWithSqlitesAnswer) {
  auto stmt = db.CompileStatement("SELEC nonsense");
  EXPECT_FALSE(stmt.IsCompiled());
  try {
    stmt.Bind(1, "text");
    FAIL() << "no exception";
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.Code(), SQLITE_ERROR);
    EXPECT_EQ(e.Message(), "SQLITE_ERROR[1]: near \"SELEC\": syntax error");
  }
  auto query = db.ExecQuery("SELEC nonsense");
  EXPECT_FALSE(query.HasStatement());
  EXPECT_THROW(query.Eof(), CppSQLite3Exception);
  // Unlike Eof, the string getter does not throw without a statement; it gives the caller's
  // default.
  EXPECT_EQ(query.GetStringField(0, "null"), "null");
}

TEST_F(SqliteWrapper, ExecDmlReportsCodesAndRunsEveryStatement) {
  EXPECT_EQ(db.ExecDML("DROP TABLE missing"), SQLITE_ERROR);
  EXPECT_FALSE(db.LastError().empty());
  EXPECT_EQ(db.ExecDML(""), 0);
  // Blanks before a statement and a comment after the last one are no errors.
  EXPECT_EQ(db.ExecDML("  INSERT INTO t VALUES ('a', 1);  INSERT INTO t VALUES ('b', 2); -- done\n"), 0);
  EXPECT_EQ(Count(), 2);
  // The run stops at the first failure: c is in, the second a breaks the unique name, and d is
  // never tried. Outside a transaction c stays, since each statement commits by itself.
  EXPECT_EQ(db.ExecDML("INSERT INTO t VALUES ('c', 3); INSERT INTO t VALUES ('a', 4); INSERT INTO t VALUES ('d', 5);"),
            SQLITE_CONSTRAINT);
  EXPECT_EQ(Names("SELECT NAME FROM t ORDER BY NAME"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(db.ExecScript("INSERT INTO t VALUES ('e', 6); SELECT * FROM nowhere;"), SQLITE_ERROR);
}

TEST_F(SqliteWrapper, BindOutOfRangeRaisesRangeError) {
  // Two parameters make 1 and 2 the valid indexes, so 0 and 3 lie just outside on either side.
  auto stmt = db.CompileStatement("INSERT INTO t VALUES (?, ?)");
  struct Case {
    int index;
    bool text;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{0, true, "SQLITE_RANGE[25]: Error binding string param"},
                                        {3, true, "SQLITE_RANGE[25]: Error binding string param"},
                                        {0, false, "SQLITE_RANGE[25]: Error binding int param"},
                                        {3, false, "SQLITE_RANGE[25]: Error binding int param"}}) {
    try {
      if (c.text)
        stmt.Bind(c.index, "x");
      else
        stmt.Bind(c.index, 1);
      // Unlike FAIL, ADD_FAILURE does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "index " << c.index << " accepted";
    } catch (const CppSQLite3Exception& e) {
      EXPECT_EQ(e.Code(), 25);
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST_F(SqliteWrapper, ValuesTravelExactlyAsBoundParameters) {
  auto insert = db.CompileStatement("INSERT INTO t (NAME, N) VALUES (?, ?)");
  // The last name is built with its length of 6, because a plain literal would end at the NUL
  // after three characters.
  const std::vector<std::string> names = {"it's", "50% off", "a_b", "x -- y", "\"q\"", "中文名", std::string("nul\0in", 6)};
  int n = 0;
  for (const auto& name : names) {
    insert.Bind(1, name);
    insert.Bind(2, ++n);
    // ExecDML on a statement returns the number of rows changed, not a result code as on the
    // connection.
    EXPECT_EQ(insert.ExecDML(), 1);
  }
  // The cast picks the text overload; a null pointer is stored as SQL NULL, not as an empty
  // string.
  insert.Bind(1, static_cast<const char*>(nullptr));
  insert.Bind(2, -7);
  insert.ExecDML();

  auto select = db.CompileStatement("SELECT N FROM t WHERE NAME = ?");
  n = 0;
  for (const auto& name : names) {
    select.Bind(1, name);
    auto q = select.ExecQuery();
    ASSERT_FALSE(q.Eof()) << name;
    // The rows were numbered in the order of names, so the number found shows that each name
    // matches its own row and no other.
    EXPECT_EQ(q.GetIntField(0), ++n);
  }
  auto nulls = db.ExecQuery("SELECT NAME, N FROM t WHERE NAME IS NULL");
  ASSERT_FALSE(nulls.Eof());
  EXPECT_TRUE(nulls.FieldIsNull(0));
  EXPECT_EQ(nulls.GetStringField(0, "(null)"), "(null)");
  // The string getter answers a column that does not exist with the default, while the integer
  // getter throws: here column 2 of a row that has only 0 and 1.
  EXPECT_EQ(nulls.GetStringField(99, "(none)"), "(none)");
  EXPECT_EQ(nulls.GetIntField(1), -7);
  EXPECT_THROW(nulls.GetIntField(2), CppSQLite3Exception);
  EXPECT_EQ(nulls.FieldIndex("N"), 1);
  // Column names are matched with case, unlike in SQL itself.
  EXPECT_THROW(nulls.FieldIndex("n"), CppSQLite3Exception);
}

// The getters read a column's value once; what they give must be what SQLite's column calls give for
// every storage class and for text that the call converts (numbers, blobs with a NUL byte).
TEST_F(SqliteWrapper, GettersGiveWhatSqlitesColumnCallsGive) {
  // A column declared without a type converts nothing on insert, so each value keeps its own
  // storage class.
  ASSERT_EQ(db.ExecDML("CREATE TABLE v (X);"), 0);
  // 4294967299 is 2^32 + 3, too large for an int: sqlite3_column_int keeps the low 32 bits and
  // gives 3, and GetIntField must do the same.
  ASSERT_EQ(db.ExecDML("INSERT INTO v VALUES (NULL), (0), (-1), (4294967299), (-9223372036854775808), (2.75), "
                       "(-1e300), (''), ('text'), ('12abc'), ('  7'), (x''), (x'4100420043'), ('中文');"),
            0);
  sqlite3_stmt* raw = nullptr;
  // X is selected four times because reading a value as text may convert it in place. With a
  // column for each kind of read, one conversion cannot affect the next check.
  ASSERT_EQ(sqlite3_prepare_v2(db.Handle(), "SELECT X, X, X, X FROM v ORDER BY rowid;", -1, &raw, nullptr),
            SQLITE_OK);
  auto query = db.ExecQuery("SELECT X, X, X, X FROM v ORDER BY rowid;");
  int rows = 0;
  for (; !query.Eof(); query.NextRow(), ++rows) {
    ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
    // The type has to be read before the other calls, since SQLite leaves it undefined once a
    // value has been converted.
    const int type = sqlite3_column_type(raw, 0);
    SCOPED_TRACE(rows);
    EXPECT_EQ(query.FieldDataType(0), type);
    // 99 is a marker: the overload may write to integer only when the value is stored as an
    // integer, so for the other classes it must still be 99.
    std::int64_t integer = 99;
    EXPECT_EQ(query.FieldDataType(0, integer), type);
    EXPECT_EQ(integer, type == SQLITE_INTEGER ? sqlite3_column_int64(raw, 0) : 99);
    EXPECT_EQ(query.GetIntField(0, -5), type == SQLITE_NULL ? -5 : sqlite3_column_int(raw, 0));
    EXPECT_EQ(query.GetInt64Field(1, -5), type == SQLITE_NULL ? -5 : sqlite3_column_int64(raw, 1));
    // The text is fetched before its length, so that sqlite3_column_bytes counts the converted
    // text. Taking the length also keeps what follows a NUL byte.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 2));
    const std::string expected = text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, 2)))
                                      : std::string("(null)");
    EXPECT_EQ(query.GetStringField(2, "(null)"), expected);
    // A view has no default to give, so NULL and empty text look alike through it.
    EXPECT_EQ(std::string(query.GetTextView(3)), text ? expected : std::string());
  }
  EXPECT_EQ(sqlite3_step(raw), SQLITE_DONE);
  // This statement is outside the wrapper, so nothing else finalizes it.
  sqlite3_finalize(raw);
  EXPECT_EQ(rows, 14);
  // Past the last row every column reads as NULL.
  EXPECT_EQ(query.GetStringField(0, "(end)"), "(end)");
  EXPECT_EQ(query.GetIntField(0, -3), -3);
}

TEST_F(SqliteWrapper, UniqueViolationRaisesConstraintWithColumn) {
  auto insert = db.CompileStatement("INSERT INTO t (NAME) VALUES (?)");
  insert.Bind(1, "same");
  insert.ExecDML();
  try {
    // Bound values outlast a run, so this inserts the same name a second time.
    insert.ExecDML();
    FAIL() << "no exception";
  } catch (const CppSQLite3Exception& e) {
    // Code gives the primary 19 and ExtendedCode the exact kind; the message is built from the
    // primary one.
    EXPECT_EQ(e.Code(), 19);
    EXPECT_EQ(e.ExtendedCode(), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_EQ(e.Message(), "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.NAME");
  }
  insert.Bind(1, "other");  // the statement stays usable after a failure
  EXPECT_EQ(insert.ExecDML(), 1);
}

TEST_F(SqliteWrapper, StatementCanBeRunAgainAfterAnUnfinishedWalk) {
  db.ExecDML("INSERT INTO t VALUES ('a', 1); INSERT INTO t VALUES ('b', 2);");
  auto select = db.CompileStatement("SELECT NAME FROM t WHERE N >= ? ORDER BY N");
  select.Bind(1, 1);
  {
    // This walk ends with its block while a row is still to come. The statement must be reset by
    // the time Bind is called again, as SQLite refuses to bind one that is in the middle of a run.
    auto q = select.ExecQuery();
    EXPECT_EQ(q.GetStringField(0), "a");  // stop before the last row
  }
  select.Bind(1, 2);
  auto q = select.ExecQuery();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.GetStringField(0), "b");
  q.NextRow();
  EXPECT_TRUE(q.Eof());
  // The read lock of the walk is gone: another connection can write.
  CppSQLite3DB other;
  ASSERT_TRUE(other.Open(folder.File("w.db")));
  // Without waiting, a read lock left behind would show at once as a busy error and not only after
  // the long default timeout.
  other.SetBusyTimeout(0);
  // q is still in scope here, so the lock must not depend on it being destroyed.
  select.Reset();
  EXPECT_EQ(other.ExecDML("INSERT INTO t VALUES ('c', 3)"), 0);
}

TEST_F(SqliteWrapper, LogicalCollationOrdersNamesNaturally) {
  auto insert = db.CompileStatement("INSERT INTO t (NAME) VALUES (?)");
  // Runs of digits compare as numbers and letters without case, so signal2 comes before Signal10.
  // Signal02 and signal2 are equal by that rule, and the byte order, S before s, decides.
  for (const char* name : {"Signal10", "signal2", "Signal1", "b", "A", "Signal02", "x9", "x10", "abc"}) {
    insert.Bind(1, name);
    insert.ExecDML();
  }
  // Names equal in natural order (Signal02, signal2) still come in a fixed order, so that paging by
  // "after this name" neither skips nor repeats one.
  EXPECT_EQ(Names("SELECT NAME FROM t ORDER BY NAME COLLATE StrCmpLogical"),
            (std::vector<std::string>{"A", "abc", "b", "Signal1", "Signal02", "signal2", "Signal10", "x9", "x10"}));
  EXPECT_EQ(Names("SELECT NAME FROM t WHERE NAME COLLATE StrCmpLogical > 'Signal02' ORDER BY NAME COLLATE StrCmpLogical"),
            (std::vector<std::string>{"signal2", "Signal10", "x9", "x10"}));
}

TEST_F(SqliteWrapper, LogicalCollationFollowsThePlatformOrder) {
  // Two of the digit runs are too long for a 64-bit integer, so an order that parsed them into one
  // would go wrong.
  std::vector<std::string> names = {"中文2", "中文10", "é1", "E2", "a-b", "a_b", "a b", "a.1", "007", "7", "",
                                    "123456789012345678901234567890", "99999999999999999999999999999", "z"};
  auto insert = db.CompileStatement("INSERT INTO t (NAME) VALUES (?)");
  for (const auto& name : names) {
    insert.Bind(1, name);
    insert.ExecDML();
  }
  // Repeats the collation's rule in C++: the platform's logical order first, then plain byte order
  // for names it holds equal. Without the second step the sort could leave such names in either
  // order and the comparison would not be stable.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int logical = platform::CompareLogical(a, b);
    return logical != 0 ? logical < 0 : a < b;
  });
  EXPECT_EQ(Names("SELECT NAME FROM t ORDER BY NAME COLLATE StrCmpLogical"), names);
}

TEST_F(SqliteWrapper, SavepointRollsBackUnlessCommitted) {
  {
    // Leaving the block without Commit undoes the insert, which is how an early return or an
    // exception drops a half-done write.
    CSQLiteSavepoint write(db);
    db.ExecDML("INSERT INTO t VALUES ('dropped', 1)");
  }
  EXPECT_EQ(Count(), 0);
  {
    CSQLiteSavepoint write(db);
    db.ExecDML("INSERT INTO t VALUES ('kept', 1)");
    write.Commit();
  }
  EXPECT_EQ(Count(), 1);
  // A savepoint opened outside a transaction starts one of its own, and committing it must end
  // that as well.
  EXPECT_FALSE(db.InTransaction());

  // Inside a caller's transaction only the failed write goes; the caller decides about the rest.
  ASSERT_EQ(db.BeginTransaction(), 0);
  db.ExecDML("INSERT INTO t VALUES ('outer', 2)");
  {
    // Nested in a transaction, the savepoint takes back only the row inner; outer stays pending
    // until the caller commits.
    CSQLiteSavepoint write(db);
    db.ExecDML("INSERT INTO t VALUES ('inner', 3)");
  }
  EXPECT_TRUE(db.InTransaction());
  ASSERT_EQ(db.CommitTransaction(), 0);
  EXPECT_EQ(Names("SELECT NAME FROM t ORDER BY N"), (std::vector<std::string>{"kept", "outer"}));
}

TEST_F(SqliteWrapper, CommitFailureIsReported) {
  CppSQLite3DB reader;
  ASSERT_TRUE(reader.Open(folder.File("w.db")));
  ASSERT_EQ(reader.BeginTransaction(), 0);
  reader.ExecQuery("SELECT count(*) FROM t");  // the open transaction keeps its read lock
  // With no wait, the commit meets the reader's lock and fails at once.
  db.SetBusyTimeout(0);
  ASSERT_EQ(db.BeginTransaction(), 0);
  ASSERT_EQ(db.ExecDML("INSERT INTO t VALUES ('x', 1)"), 0);
  // A busy commit does not end the transaction: the row is still pending, and the same commit
  // succeeds once the reader has finished.
  EXPECT_EQ(db.CommitTransaction(), SQLITE_BUSY);
  reader.CommitTransaction();
  EXPECT_EQ(db.CommitTransaction(), 0);
}

// The write gate is asked for what changes the file and only for that; what it refuses does not compile.
TEST_F(SqliteWrapper, AWriteGateIsAskedForWhatChangesTheFileAndRefusesIt) {
  // Starts out refusing and counts how often it is asked. The test keeps its own pointer to it, so
  // it can change the answer while the connection uses it.
  struct CountingGate : IWriteGate {
    bool MayWrite() override {
      ++asked;
      return allow;
    }
    int asked = 0;
    bool allow = false;
  };
  auto gate = std::make_shared<CountingGate>();
  db.SetWriteGate(gate);
  struct Case {
    const char* sql;
    bool changesTheFile;
  };
  // The first use of a virtual table on the connection declares it, which SQLite does through its schema.
  for (const Case& c : std::vector<Case>{{"SELECT name FROM pragma_table_info('t')", false},
                                        {"SELECT count(*) FROM t", false},
                                        {"INSERT INTO t VALUES ('a', 1)", true},
                                        {"REPLACE INTO t VALUES ('a', 1)", true},
                                        {"UPDATE t SET N = 2", true},
                                        {"DELETE FROM t", true},
                                        {"CREATE TABLE u (X)", true},
                                        {"CREATE INDEX i ON t (N)", true},
                                        {"ALTER TABLE t ADD COLUMN M", true},
                                        {"DROP TABLE t", true},
                                        {"CREATE TEMP TABLE scratch (X)", false},
                                        {"INSERT INTO scratch VALUES (1)", false},
                                        {"BEGIN TRANSACTION", false},
                                        {"COMMIT TRANSACTION", false}}) {
    SCOPED_TRACE(c.sql);
    gate->asked = 0;
    const int code = db.ExecDML(c.sql);
    // Only zero or not zero matters, as one statement may touch several things and ask more than
    // once.
    EXPECT_EQ(gate->asked > 0, c.changesTheFile);
    // A refusal surfaces as SQLITE_AUTH. Temporary tables and transaction commands run even while
    // the gate says no.
    EXPECT_EQ(code, c.changesTheFile ? SQLITE_AUTH : 0) << db.LastError();
  }
  // The refused DROP and DELETE changed nothing, so t is still there to be counted, and no insert
  // got through.
  EXPECT_EQ(Count(), 0);
  // The new answer holds for the next statement compiled, with no need to set the gate again.
  gate->allow = true;
  EXPECT_EQ(db.ExecDML("INSERT INTO t VALUES ('b', 2)"), 0) << db.LastError();
  EXPECT_EQ(Count(), 1);
}

// Connections read the file through a map: each sees what another wrote, also where the file grew past what
// it had mapped or shrank under it.
TEST_F(SqliteWrapper, MappedConnectionsSeeEachOthersWrites) {
  CppSQLite3DB other;
  ASSERT_TRUE(other.Open(folder.File("w.db")));
  EXPECT_GT(other.ExecQuery("PRAGMA mmap_size").GetInt64Field(0), 0);
  // Reads through db while the file is still small, so what it has mapped is soon outgrown.
  EXPECT_EQ(Count(), 0);
  // 2000 names of over 3000 bytes each add more than 6 MB to the file, and the index on NAME holds
  // them once more.
  const std::string padding(3000, 'x');
  ASSERT_EQ(other.ExecDML("BEGIN"), 0);
  for (int i = 0; i < 2000; ++i) {
    auto insert = other.CompileStatement("INSERT INTO t VALUES (?, ?)");
    insert.Bind(1, std::to_string(i) + padding);
    insert.Bind(2, i);
    insert.ExecDML();
  }
  ASSERT_EQ(other.ExecDML("COMMIT"), 0) << other.LastError();
  EXPECT_EQ(Count(), 2000);
  // N runs from 0 to 1999, which adds up to 1999000. The second sum is not compared; it makes
  // SQLite read the long names too.
  EXPECT_EQ(db.ExecQuery("SELECT sum(N), sum(length(NAME)) FROM t").GetInt64Field(0), 1999 * 2000 / 2);
  ASSERT_EQ(other.ExecDML("DELETE FROM t WHERE N > 0"), 0);
  // Deleting rows only leaves free pages in the file; VACUUM rewrites it without them, so it
  // shrinks below what db had mapped.
  ASSERT_EQ(other.ExecDML("VACUUM"), 0) << other.LastError();
  EXPECT_EQ(Names("SELECT NAME FROM t"), std::vector<std::string>{"0" + padding});
  // Writing from the connection whose file shrank shows that it works on the new contents, and
  // other must see the row in turn.
  ASSERT_EQ(db.ExecDML("INSERT INTO t VALUES ('z', 7)"), 0) << db.LastError();
  EXPECT_EQ(other.ExecQuery("SELECT N FROM t WHERE NAME = 'z'").GetIntField(0), 7);
}

// Gives the test the manager's own connection, the one DropTable works on, so the test can open it
// and look inside.
class TestStore : public CSQLiteManager {
 public:
  CppSQLite3DB& Db() { return db_; }
};

TEST(SqliteManager, DropTableTakesOnlyATableName) {
  test_support::TempFolder folder;
  TestStore store;
  ASSERT_TRUE(store.Db().Open(folder.File("s.db")));
  ASSERT_EQ(store.Db().ExecDML("CREATE TABLE a (x); CREATE TABLE b (x);"), 0);
  EXPECT_TRUE(store.DropTable(nullptr));
  // The text is refused as a whole: neither a nor b is dropped, which is why dropping a still
  // succeeds on the next line and b is counted at the end. A null name is accepted as nothing to
  // do, and a table already gone gives false.
  EXPECT_FALSE(store.DropTable("a; DROP TABLE b"));
  EXPECT_TRUE(store.DropTable("a"));
  EXPECT_FALSE(store.DropTable("a"));
  EXPECT_EQ(store.Db().ExecQuery("SELECT count(*) FROM sqlite_master WHERE name = 'b'").GetIntField(0), 1);
}

}  // namespace
