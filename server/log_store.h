#pragma once
// What the event and warning stores share: a file of their own holding one table of rows, each row
// written with bound parameters.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "resdb/sqlite_wrapper.h"

namespace logstore {

// Opens (creating when missing) the file on db with the busy time-out of 60000 ms and runs createTable
// when the file has no table of that name yet. False when the file cannot be opened or the table made.
bool OpenStoreFile(CppSQLite3DB& db, const std::string& path, std::string_view table,
                   const std::function<bool()>& createTable);

bool TableExists(CppSQLite3DB& db, std::string_view table);

// Compiles insertSql, lets bind fill its parameters and runs it. When the file is full, the oldest rows
// (a quarter of them, at least one) make room and the insert is tried once more; the table and the newer
// rows stay. True when a row was stored.
bool InsertRow(CppSQLite3DB& db, std::string_view table, std::string_view insertSql,
               const std::function<void(CppSQLite3Statement&)>& bind);

// Number of rows of the table; -1 when the count cannot be read.
std::int64_t CountRows(CppSQLite3DB& db, std::string_view table);

// The stored form of a report's time: the local date text as UTC, "YYYY-MM-DD hh:mm:ss". A text that is
// empty or no date stores the time the report arrived instead.
std::string StoredTimeText(std::string_view localDateText);

// Unsigned values are bound as decimal text: the columns' integer affinity stores them as integers, the
// whole unsigned 32-bit range included.
void BindUnsigned(CppSQLite3Statement& statement, int index, std::uint32_t value);

}  // namespace logstore
