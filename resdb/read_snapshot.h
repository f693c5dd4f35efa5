#pragma once
// A read transaction for reads that belong together (a listing's rows and the child rows read after them)
// on a connection outside any transaction: SQLite would end the implicit one when a statement has given
// its last row.
#include "resdb/sqlite_wrapper.h"

namespace resdb {
class ReadSnapshot {
 public:
  ReadSnapshot(CppSQLite3DB& db, bool wanted)
      : db_(db), began_(wanted && !db.InTransaction() && db.BeginTransaction() == 0) {}
  ~ReadSnapshot() {
    if (began_) db_.CommitTransaction();  // nothing was written: the end of a read cannot fail to keep anything
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  CppSQLite3DB& db_;
  const bool began_;
};
}  // namespace resdb
