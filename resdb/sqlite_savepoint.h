#pragma once
// One write as a unit: a savepoint that is released by Commit and rolled back when the scope ends without
// it. Savepoints nest inside a transaction the caller may hold and, without one, act as a transaction.
#include "resdb/sqlite_wrapper.h"

class CSQLiteSavepoint {
 public:
  // Throws CppSQLite3Exception when the savepoint cannot be opened.
  explicit CSQLiteSavepoint(CppSQLite3DB& db);
  CSQLiteSavepoint(const CSQLiteSavepoint&) = delete;
  CSQLiteSavepoint& operator=(const CSQLiteSavepoint&) = delete;
  ~CSQLiteSavepoint();

  // Keeps the changes (commits them when no outer transaction is open); throws when that fails, and the
  // changes are then rolled back when the scope ends.
  void Commit();

 private:
  CppSQLite3DB& db_;
  bool done_ = false;
};
