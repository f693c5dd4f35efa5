#include "resdb/sqlite_savepoint.h"

namespace {
constexpr const char* kOpen = "SAVEPOINT zemb_write;";
constexpr const char* kRelease = "RELEASE SAVEPOINT zemb_write;";
constexpr const char* kRollback = "ROLLBACK TO SAVEPOINT zemb_write; RELEASE SAVEPOINT zemb_write;";
}  // namespace

CSQLiteSavepoint::CSQLiteSavepoint(CppSQLite3DB& db) : db_(db) {
  if (const int rc = db_.ExecDML(kOpen); rc != 0) throw CppSQLite3Exception(rc, db_.LastError());
}

CSQLiteSavepoint::~CSQLiteSavepoint() {
  if (!done_) db_.ExecDML(kRollback);  // fails only when SQLite already rolled the whole transaction back
}

void CSQLiteSavepoint::Commit() {
  if (const int rc = db_.ExecDML(kRelease); rc != 0) throw CppSQLite3Exception(rc, db_.LastError());
  done_ = true;
}
