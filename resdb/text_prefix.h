#pragma once
// The first bytes of a stored text, read through SQLite's incremental reading: it reads the row's pages only
// as far as those bytes, where a statement reads the whole text to give any part of it.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace resdb {
// At most maxBytes of the column's value in the table's row; false when the row or the column cannot be read
// so (then out is untouched). The bytes are the stored ones: UTF-8 only in a store kept in UTF-8.
bool ReadTextPrefix(sqlite3* db, const std::string& table, const char* column, std::int64_t rowid,
                    std::size_t maxBytes, std::string& out);
}  // namespace resdb
