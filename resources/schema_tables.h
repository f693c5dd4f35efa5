#pragma once
// The tables the schema script creates, in its order, as found in it when the program was built.
#include <span>
#include <string_view>

namespace resources {
std::span<const std::string_view> SchemaTableNames();
}  // namespace resources
