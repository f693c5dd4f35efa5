#pragma once
// The table object of a resource-type code. Tables are stateless, so one may be made wherever needed.
#include <cstdint>
#include <memory>

#include "resdb/resource_table.h"

namespace resdb {
// Types without a table of their own get the generic table, which lists brief records only.
std::unique_ptr<CLORQResourceTable> CreateResourceTable(std::int32_t type);
}  // namespace resdb
