#pragma once
// Base of the stores that keep a connection of their own for their lifetime (the alarm, event and user-log
// stores of the server).
#include "resdb/sqlite_wrapper.h"

class CSQLiteManager {
 public:
  CSQLiteManager() = default;
  CSQLiteManager(const CSQLiteManager&) = delete;
  CSQLiteManager& operator=(const CSQLiteManager&) = delete;

  // Drops the table; a null name is true at once. The name is quoted, so it is only ever a table name.
  bool DropTable(const char* name);

 protected:
  CppSQLite3DB db_;
};
