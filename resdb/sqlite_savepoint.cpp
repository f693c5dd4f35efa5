#include "resdb/sqlite_savepoint.h"

#include <sqlite3.h>

namespace {
// Fixed texts, so that each is compiled once per connection.
constexpr const char* kOpen = "SAVEPOINT zemb_write;";
constexpr const char* kRelease = "RELEASE SAVEPOINT zemb_write;";
constexpr const char* kRollback = "ROLLBACK TO SAVEPOINT zemb_write;";

void Run(CppSQLite3DB& db, const char* sql) {
  auto stmt = db.CompileStatement(sql);
  if (!stmt.IsCompiled()) {
    sqlite3* handle = db.Handle();
    throw CppSQLite3Exception(handle ? sqlite3_errcode(handle) : kCppSqliteError, db.LastError(),
                              handle ? sqlite3_extended_errcode(handle) : kCppSqliteError);
  }
  stmt.ExecDML();
}
}  // namespace

CSQLiteSavepoint::CSQLiteSavepoint(CppSQLite3DB& db) : db_(db) { Run(db_, kOpen); }

CSQLiteSavepoint::~CSQLiteSavepoint() {
  if (done_) return;
  // Fails only when SQLite already rolled the whole transaction back.
  try {
    Run(db_, kRollback);
    Run(db_, kRelease);
  } catch (const CppSQLite3Exception&) {
  }
}

void CSQLiteSavepoint::Commit() {
  Run(db_, kRelease);
  done_ = true;
}
