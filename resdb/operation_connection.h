#pragma once
// The connection one database operation runs on: the caller's when given, else a private one from the pool,
// given back when the operation ends.
#include <memory>
#include <string>

#include "core/result_pair.h"
#include "platform/debug_output.h"
#include "resdb/connection_pool.h"
#include "resdb/db_result.h"
#include "resdb/sqlite_savepoint.h"
#include "resdb/sqlite_wrapper.h"

namespace resdb {
class OperationConnection {
 public:
  OperationConnection(CppSQLite3DB* given, ConnectionPool& pool, const std::string& path)
      : pool_(pool), path_(path), db_(given) {
    if (!db_) {
      own_ = pool_.Take(path_);
      db_ = own_.get();
    }
  }
  ~OperationConnection() {
    if (own_) pool_.Give(path_, std::move(own_));
  }
  OperationConnection(const OperationConnection&) = delete;
  OperationConnection& operator=(const OperationConnection&) = delete;

  explicit operator bool() const { return db_ != nullptr; }
  CppSQLite3DB& operator*() const { return *db_; }
  CppSQLite3DB* operator->() const { return db_; }
  CppSQLite3DB* get() const { return db_; }

 private:
  ConnectionPool& pool_;
  std::string path_;
  std::unique_ptr<CppSQLite3DB> own_;
  CppSQLite3DB* db_;
};

// Runs one statement with the values bound in order (texts and ints).
template <typename... Values>
void ExecWith(CppSQLite3DB& db, const char* sql, const Values&... values) {
  auto stmt = db.CompileStatement(sql);
  int index = 1;
  (stmt.Bind(index++, values), ...);
  stmt.ExecDML();
}

// Runs work(db) under a savepoint, so that its statements take effect together or not at all. A failing
// statement gives {-1}; its message goes to the debug output.
template <typename Work>
RESULT_PAIR RunAtomically(CppSQLite3DB& db, Work&& work) {
  try {
    CSQLiteSavepoint savepoint(db);
    work(db);
    savepoint.Commit();
    return DbResult(kOk);
  } catch (const CppSQLite3Exception& e) {
    platform::DebugOutput(e.Message());
  } catch (...) {
  }
  return DbResult(kFailed);
}
}  // namespace resdb
