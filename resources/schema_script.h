#pragma once
// The script that creates Resource.db: its tables, indexes and seed rows (UTF-8 text).
#include <string_view>

namespace resources {
std::string_view SchemaScript();
}  // namespace resources
