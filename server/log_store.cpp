/*
 * Opens a SQLite file that holds one table, adds rows to it and shapes values for storage.
 * InsertRow combines the helpers: TryInsert makes one attempt, and when the file is full
 * DiscardOldestRows uses CountRows to size a deletion before the second attempt. The helpers that
 * run statements turn a CppSQLite3Exception into false, -1 or a SQLite code, so their callers test
 * results instead of catching.
 */
#include "server/log_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/time_utils.h"
#include "resdb/sql_text.h"

namespace logstore {

bool OpenStoreFile(CppSQLite3DB& db, const std::string& path, std::string_view table,
                   const std::function<bool()>& createTable) {
  if (!db.Open(path)) return false;
  db.SetBusyTimeout(CppSQLite3DB::kDefaultBusyTimeoutMs);
  if (TableExists(db, table)) return true;
  if (createTable()) return true;
  // Leaves no open database without its table behind; InsertRow tests IsOpen first and then
  // refuses.
  db.Close();
  return false;
}

// A failed lookup also gives false, so OpenStoreFile then goes on to createTable.
bool TableExists(CppSQLite3DB& db, std::string_view table) {
  try {
    CppSQLite3Statement query = db.CompileStatement("select count(*) from sqlite_master where type='table' and name=?;");
    query.Bind(1, table);
    CppSQLite3Query rows = query.ExecQuery();
    return !rows.Eof() && rows.GetInt64Field(0) > 0;
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

std::int64_t CountRows(CppSQLite3DB& db, std::string_view table) {
  try {
    CppSQLite3Query rows = db.ExecQuery("SELECT COUNT(*) FROM " + resdb::QuoteIdentifier(table) + ";");
    if (!rows.HasStatement() || rows.Eof()) return -1;
    return rows.GetInt64Field(0, 0);
  } catch (const CppSQLite3Exception&) {
    return -1;
  }
}

namespace {

// Runs the insert once; the SQLite code of its failure, or 0.
int TryInsert(CppSQLite3DB& db, std::string_view insertSql, const std::function<void(CppSQLite3Statement&)>& bind) {
  try {
    CppSQLite3Statement insert = db.CompileStatement(insertSql);
    bind(insert);
    insert.ExecDML();
    return SQLITE_OK;
  } catch (const CppSQLite3Exception& e) {
    // An exception carrying code 0 would otherwise read as a stored row.
    return e.Code() == SQLITE_OK ? SQLITE_ERROR : e.Code();
  }
}

bool DiscardOldestRows(CppSQLite3DB& db, std::string_view table) {
  const std::int64_t rows = CountRows(db, table);
  if (rows <= 0) return false;
  // 10 rows give 2; 3 rows give 0, raised to 1 so that some room is made.
  const std::int64_t discard = std::max<std::int64_t>(1, rows / 4);
  const std::string name = resdb::QuoteIdentifier(table);
  try {
    CppSQLite3Statement remove = db.CompileStatement("delete from " + name + " where RecIndex in (select RecIndex from " +
                                                     name + " order by RecIndex limit ?);");
    remove.Bind(1, static_cast<int>(std::min<std::int64_t>(discard, 0x7FFFFFFF)));
    // Deleting nothing counts as failure, which spares InsertRow a pointless second attempt.
    return remove.ExecDML() > 0;
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

}  // namespace

bool InsertRow(CppSQLite3DB& db, std::string_view table, std::string_view insertSql,
               const std::function<void(CppSQLite3Statement&)>& bind) {
  if (!db.IsOpen()) return false;
  const int code = TryInsert(db, insertSql, bind);
  if (code != SQLITE_FULL) return code == SQLITE_OK;
  // Older reports are worth less than the one just received, and every other row is kept.
  if (!DiscardOldestRows(db, table)) return false;
  // bind runs again here on a newly compiled statement, so it must not move its captured values
  // away the first time.
  return TryInsert(db, insertSql, bind) == SQLITE_OK;
}

std::string StoredTimeText(std::string_view localDateText) {
  std::tm utc{};
  if (!OleDateTextToSystemTime(utc, localDateText)) return GetUtcTimeText();
  char text[64];
  // tm counts years from 1900 and months from 0: 124 and 0 print as 2024-01.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

void BindUnsigned(CppSQLite3Statement& statement, int index, std::uint32_t value) {
  statement.Bind(index, std::to_string(value));
}

}  // namespace logstore
