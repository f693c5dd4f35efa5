#pragma once
// Which resource types have a table of their own in Resource.db. A table name that goes into a statement
// always comes from this list through the type vocabulary, never from a stored or outside text.
#include <cstdint>

namespace resdb {
bool HasOwnTable(std::int32_t type);
}  // namespace resdb
