#pragma once
// Every stored record of several types, read together as the start hands them to the components: each
// table's rows once, and then the child rows of all of them, the port rows of every device with one pass
// over each port table, the walls' unit rows against the units just read.
#include <cstdint>
#include <functional>
#include <map>
#include <span>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "resdb/resource_table.h"
#include "resdb/sqlite_wrapper.h"

namespace resdb {
// Appends to out[type], for the table of each type, what its ListByOutput gives, all read in one read
// transaction. Returns {0, 0x40001}, or the first failure; the records of a type whose rows or child rows
// could not all be read are left out (a failure of the port tables leaves out every device).
using TableOfType = std::function<CLORQResourceTable&(std::int32_t type)>;
RESULT_PAIR ListStoredResources(CppSQLite3DB& db, std::span<const std::int32_t> types, const TableOfType& tableOf,
                                int outputFlags, std::map<std::int32_t, LORQ_RESOURCE_LIST>& out);
}  // namespace resdb
