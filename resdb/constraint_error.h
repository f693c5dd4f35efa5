#pragma once
// Turns a failed write into the database's result code: a name or OID already in use, another constraint
// on the name or the OID, or any other failure.
#include <string_view>

#include "core/result_pair.h"
#include "resdb/sqlite_exception.h"

namespace resdb {
// code and extendedCode are SQLite's; message is the wrapper's "<name>[<code>]: <detail>" text.
RESULT_PAIR MapConstraintError(int code, int extendedCode, std::string_view message);
inline RESULT_PAIR MapConstraintError(const CppSQLite3Exception& error) {
  return MapConstraintError(error.Code(), error.ExtendedCode(), error.Message());
}
}  // namespace resdb
