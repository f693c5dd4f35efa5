/*
 * Checks how a failed SQLite statement becomes one of the store's result codes. The first test
 * passes codes and messages by hand, which also covers wordings the SQLite in use may no longer
 * produce. The second provokes real failures in a freshly created store and maps the exceptions
 * thrown, so it notices when the schema or SQLite's messages stop fitting the mapping.
 */
#include "resdb/constraint_error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "resdb/db_result.h"
#include "resdb/schema.h"
#include "resdb/sqlite_wrapper.h"
#include "test_support.h"

namespace {
using resdb::DbResult;

TEST(ConstraintError, MapsSqliteMessagesToResultCodes) {
  struct Case {
    int code;
    int extended;
    const char* message;
    std::uint32_t expected;
  };
  // The column named decides: NAME and OID each have a code for a duplicate and another for NULL.
  // GROUPID beside them changes nothing, and alone it gives 0xFFFFFFFF.
  const std::vector<Case> cases = {
      {19, SQLITE_CONSTRAINT_UNIQUE, "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: ZEMB_SIGNAL.NAME", 0x1002},
      {19, SQLITE_CONSTRAINT_UNIQUE, "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: ZEMB_SIGNAL.OID", 0x1003},
      {19, SQLITE_CONSTRAINT_PRIMARYKEY,
       "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: ZEMB_GROUP.NAME, ZEMB_GROUP.GROUPID", 0x1002},
      {19, SQLITE_CONSTRAINT_PRIMARYKEY,
       "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: ZEMB_SIGNAL.OID, ZEMB_SIGNAL.GROUPID", 0x1003},
      {19, SQLITE_CONSTRAINT_NOTNULL, "SQLITE_CONSTRAINT[19]: NOT NULL constraint failed: ZEMB_SIGNAL.NAME", 0x1004},
      {19, SQLITE_CONSTRAINT_NOTNULL, "SQLITE_CONSTRAINT[19]: NOT NULL constraint failed: ZEMB_SIGNAL.OID", 0x1005},
      {19, SQLITE_CONSTRAINT_UNIQUE, "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: T.GROUPID", 0xFFFFFFFF},
      // The wording of older SQLite versions.
      {19, 19, "SQLITE_CONSTRAINT[19]: column NAME is not unique", 0x1002},
      {19, 19, "SQLITE_CONSTRAINT[19]: column OID is not unique", 0x1003},
      {19, 19, "SQLITE_CONSTRAINT[19]: ZEMB_SIGNAL.NAME may not be NULL", 0x1004},
      // Not a constraint failure, even when the text names a column.
      {1, 1, "SQLITE_ERROR[1]: table ZEMB_SIGNAL has no column named OIDX", 0xFFFFFFFF},
      {5, 5, "SQLITE_BUSY[5]: database is locked", 0xFFFFFFFF},
      {1000, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer", 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resdb::MapConstraintError(c.code, c.extended, c.message), DbResult(c.expected)) << c.message;
  }
}

TEST(ConstraintError, MapsTheFailuresOfTheStore) {
  test_support::TempFolder folder;
  const auto file = folder.Path() / "Resource.db";
  ASSERT_EQ(resdb::CreateResourceDatabase(file, "pw").outcome, resdb::SchemaCreation::kCreated);
  CppSQLite3DB db;
  ASSERT_TRUE(db.Open(file.string()));
  // The row that the first two statements below collide with, one by its name and one by its oid.
  ASSERT_EQ(db.ExecDML("INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES ('ZEMB_SIGNAL.a', 'a')"), 0);
  struct Case {
    const char* sql;
    std::uint32_t expected;
  };
  // The second oid differs from the stored one only in case and still counts as a duplicate. In
  // the last statement the two new rows collide with each other over the name w.
  for (const Case& c : std::vector<Case>{
           {"INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES ('ZEMB_SIGNAL.b', 'a')", 0x1002},
           {"INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES ('zemb_signal.A', 'b')", 0x1003},
           {"INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES ('ZEMB_SIGNAL.c', NULL)", 0x1004},
           {"INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES (NULL, 'c')", 0x1005},
           {"INSERT INTO ZEMB_GROUP VALUES ('g', 'ZEMB_SCENE', 'ZEMB_SCENE', '')", 0x1002},
           {"INSERT INTO ZEMB_VWALL (OID, NAME) VALUES ('ZEMB_CLIENT.ROOT.ID', 'w'), ('w2', 'w')", 0x1002},
       }) {
    try {
      db.CompileStatement(c.sql).ExecDML();
      // Reached only when nothing was thrown. Without it, a statement that succeeded would pass
      // unnoticed.
      ADD_FAILURE() << c.sql << " succeeded";
    } catch (const CppSQLite3Exception& e) {
      EXPECT_EQ(resdb::MapConstraintError(e), DbResult(c.expected)) << c.sql << ": " << e.Message();
    }
  }
}

}  // namespace
