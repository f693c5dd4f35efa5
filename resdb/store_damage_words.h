#pragma once
// What the user is told of a store that does not open or is damaged, in both languages of the interface, with
// what to do where something can be done.
#include <string>

#include "platform/words.h"

namespace resdb {

// Whether path is a file SQLite takes for no database at all: a regular file that does not begin with SQLite's
// header (a file of another kind, or a store overwritten from its start). An empty file is an empty database.
bool HoldsNoDatabase(const std::string& path);

// The store at path is no database: what it is and how the program gets a store again.
platform::WORDS NotAStoreLine(const std::string& path);
platform::WORDS CannotOpenLine(const std::string& path, const platform::WORDS& why);
// names lists the missing tables, or the missing columns as TABLE.COLUMN.
platform::WORDS MissingTablesLine(const std::string& path, const std::string& names);
platform::WORDS MissingColumnsLine(const std::string& path, const std::string& names);
// finding is SQLite's own first finding, quoted as it is.
platform::WORDS FailedQuickCheckLine(const std::string& path, const std::string& finding);

}  // namespace resdb
