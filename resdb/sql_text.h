#pragma once
// Small builders of SQL text for the few places where a name, not a value, goes into a statement.
#include <cstddef>
#include <string>
#include <string_view>

namespace resdb {
// "name" with inner double quotes doubled: always one identifier, whatever the text holds.
std::string QuoteIdentifier(std::string_view name);
// "?, ?, ?": count parameters for an IN list.
std::string Placeholders(std::size_t count);
// A LIKE pattern that matches text literally, for use with ESCAPE '\'.
std::string EscapeLike(std::string_view text);
}  // namespace resdb
