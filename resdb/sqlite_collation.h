#pragma once
// The collation "StrCmpLogical": natural order (digit runs by value, other text without case), the order of
// every name listing. Registered for UTF-8 and UTF-16 so that a database stored in UTF-16 sorts without a
// conversion by SQLite.
struct sqlite3;

inline constexpr const char* kLogicalCollationName = "StrCmpLogical";

// SQLite's result code of the registration (0 on success).
int RegisterLogicalCollation(sqlite3* db);
