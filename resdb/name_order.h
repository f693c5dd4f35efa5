#pragma once
// The order of "ORDER BY NAME COLLATE StrCmpLogical", worked out in the program: each row's name is turned
// into a key once, where SQLite's sorter calls the collation for every comparison. Rows whose names tie
// (the same bytes) keep the order they were read in, as the sorter keeps them.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "resdb/sqlite_wrapper.h"

namespace resdb {
struct NameOrderKey {
  int rank = 0;          // SQLite's order of storage classes: NULL, then text, then blobs
  std::string logical;   // a text's natural-order key
  std::string bytes;     // the text or blob itself: the collation's tie-break, a blob's order
};

// Whether the connection's texts reach the collation as they are read (UTF-8); a store kept in UTF-16
// converts them its own way, so its listings are left to SQLite's sorter.
bool NamesSortInProgram(CppSQLite3DB& db);
// The key of the current row's name column; none for a number, which the keys do not order.
std::optional<NameOrderKey> NameOrderKeyOf(const CppSQLite3Query& query, int column);
// Whether the keys already come in their order (rows stored in the order of their names need no sort).
bool InNameOrder(const std::vector<NameOrderKey>& keys);
// Positions 0 .. keys.size()-1 in the order of their keys, ties in position order.
std::vector<std::size_t> NameOrder(const std::vector<NameOrderKey>& keys);
}  // namespace resdb
