/*
 * Turns an SQLite or wrapper result code into an exception whose message is composed once, in the
 * constructor.
 */
#include "resdb/sqlite_exception.h"

#include <iterator>

namespace {
// Indexed by the result code, so the order must follow SQLite's numbering from 0 to 25 without
// gaps.
constexpr const char* kCodeNames[] = {
    "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
    "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
    "SQLITE_IOERR",    "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
    "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
    "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
    "SQLITE_RANGE",
};
}  // namespace

// A negative extendedCode means none is known, and code takes its place. Code 5 with the detail
// "x" gives the message "SQLITE_BUSY[5]: x".
CppSQLite3Exception::CppSQLite3Exception(int code, std::string_view detail, int extendedCode)
    : code_(code), extendedCode_(extendedCode < 0 ? code : extendedCode) {
  message_ = CodeName(code);
  message_ += '[';
  message_ += std::to_string(code);
  message_ += "]: ";
  message_ += detail;
}

const char* CppSQLite3Exception::CodeName(int code) {
  // Checks both bounds before indexing, as code may be any integer.
  if (code >= 0 && code < static_cast<int>(std::size(kCodeNames))) return kCodeNames[code];
  switch (code) {
    case 100: return "SQLITE_ROW";
    case 101: return "SQLITE_DONE";
    case kCppSqliteError: return "CPPSQLITE_ERROR";
    default: return "UNKNOWN_ERROR";
  }
}
