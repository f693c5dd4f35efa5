/*
 * Builds the parameter rows for a multi-row VALUES list.
 */
#include "resdb/sql_batches.h"

#include "resdb/sql_text.h"

namespace resdb {
std::string PlaceholderRows(std::size_t count, std::size_t width) {
  const std::string row = "(" + Placeholders(width) + ")";
  std::string text;
  // Two extra characters per row cover the ", " separator.
  text.reserve(count * (row.size() + 2));
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += row;
  }
  return text;
}
}  // namespace resdb
