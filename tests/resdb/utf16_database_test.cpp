// A store that an older installation wrote in UTF-16 opens and reads like any other.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "resdb/db_result.h"
#include "resdb/schema.h"
#include "resdb/signal_table.h"
#include "resdb/sqlite_wrapper.h"
#include "test_support.h"

namespace {

// Builds the file with SQLite alone, as another program would: UTF-16 storage, the schema, some signals.
void WriteUtf16Store(const std::string& path) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  std::string script;
  ASSERT_TRUE(resdb::LoadSchemaScript(script));
  ASSERT_EQ(sqlite3_exec(raw, "PRAGMA encoding = 'UTF-16le';", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  const char* rows =
      "INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT) VALUES ('ZEMB_SIGNAL.1', 'Signal10', 'HDMI');"
      "INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT) VALUES ('ZEMB_SIGNAL.2', 'signal2', 'VIDEO');"
      "INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT) VALUES ('ZEMB_SIGNAL.3', '信号1', 'argb');"
      "INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT) VALUES ('ZEMB_SIGNAL.4', 'Signal1', 'DVI');";
  ASSERT_EQ(sqlite3_exec(raw, rows, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
}

TEST(Utf16Store, OpensReadsAndOrdersNaturally) {
  test_support::TempFolder folder;
  const std::string path = folder.File("Resource.db");
  WriteUtf16Store(path);

  CppSQLite3DB db;
  ASSERT_TRUE(db.Open(path));
  EXPECT_EQ(db.ExecQuery("PRAGMA encoding").GetStringField(0), "UTF-16le");
  std::vector<std::string> names;
  for (auto q = db.ExecQuery("SELECT NAME FROM ZEMB_SIGNAL ORDER BY NAME COLLATE StrCmpLogical"); !q.Eof(); q.NextRow())
    names.push_back(q.GetStringField(0));
  EXPECT_EQ(names, (std::vector<std::string>{"Signal1", "signal2", "Signal10", "信号1"}));

  auto find = db.CompileStatement("SELECT OID FROM ZEMB_SIGNAL WHERE NAME = ?");
  find.Bind(1, "信号1");
  EXPECT_EQ(find.ExecQuery().GetStringField(0), "ZEMB_SIGNAL.3");
  auto page = db.CompileStatement(
      "SELECT NAME FROM ZEMB_SIGNAL WHERE NAME COLLATE StrCmpLogical > ? ORDER BY NAME COLLATE StrCmpLogical LIMIT 1");
  page.Bind(1, "signal2");
  EXPECT_EQ(page.ExecQuery().GetStringField(0), "Signal10");

  // The table layer reads it as any other store.
  CSignalResourceTable signals;
  LORQ_RESOURCE_LIST out;
  ASSERT_EQ(signals.ListPage(db, kAdminOid, "Signal1", false, 10, true, out), resdb::DbResult(0));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0]->name, "signal2");
  EXPECT_EQ(out[2]->name, "信号1");
  EXPECT_EQ(RecordCast<SIGNAL_RESOURCE>(out[2])->output, 0x05);

  // Writes through the UTF-8 interface land in the same file and read back unchanged.
  auto insert = db.CompileStatement("INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES (?, ?)");
  insert.Bind(1, "ZEMB_SIGNAL.5");
  insert.Bind(2, "Ünïcödé 😀");
  EXPECT_EQ(insert.ExecDML(), 1);
  find.Bind(1, "Ünïcödé 😀");
  EXPECT_EQ(find.ExecQuery().GetStringField(0), "ZEMB_SIGNAL.5");
}

}  // namespace
