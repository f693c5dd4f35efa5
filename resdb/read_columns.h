#pragma once
// The columns the program reads from each table of the store, and those a store lacks.
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CppSQLite3DB;

namespace resdb {
struct TABLE_COLUMNS {
  std::string_view table;
  std::string_view columns;  // separated by blanks, in the order the schema declares them
};

// Every table of the schema with the columns the program's statements name; the resource tables' rows are
// also read whole, by position, so every declared column is among them.
std::span<const TABLE_COLUMNS> ReadColumns();

// The read columns, as "TABLE.COLUMN" in the order of ReadColumns, that the store's tables lack (names
// compared without case, as SQLite compares them; OID only when the table declares it, not as SQLite's name
// of the row number). A table the store lacks altogether is not looked at: it is missing as a whole. Reads
// only the tables' descriptions.
std::vector<std::string> MissingColumns(CppSQLite3DB& db);
}  // namespace resdb
