/*
 * Maps a failed SQLite write to a result code by reading the error text, since the codes alone do
 * not name the column. MapConstraintError strips the wrapper's prefix, FailedColumns takes the
 * column names from the rest, and MapByKeywords serves when there are none. Both ways test NAME
 * before OID, so a failure on both reports the name.
 */
#include "resdb/constraint_error.h"

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "resdb/db_result.h"

namespace resdb {
namespace {
// The columns of "... constraint failed: T.A, T.B" (without their table names); empty for other texts.
std::vector<std::string_view> FailedColumns(std::string_view message) {
  // The views point into message and last only as long as its text.
  std::vector<std::string_view> columns;
  const std::size_t start = message.find("failed: ");
  if (start == std::string_view::npos) return columns;
  std::string_view rest = message.substr(start + 8);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (const std::size_t dot = item.rfind('.'); dot != std::string_view::npos) item.remove_prefix(dot + 1);
    if (!item.empty()) columns.push_back(item);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return columns;
}

bool HasColumn(const std::vector<std::string_view>& columns, std::string_view column) {
  for (auto c : columns)
    if (platform::EqualsNoCase(c, column)) return true;
  return false;
}

// Older SQLite words its constraint failures as "column NAME is not unique": only the keywords tell.
RESULT_PAIR MapByKeywords(std::string_view detail) {
  const bool unique = platform::FindNoCase(detail, "unique") != std::string_view::npos;
  if (platform::FindNoCase(detail, "NAME") != std::string_view::npos) return DbResult(unique ? kNameInUse : kNameConstraint);
  if (platform::FindNoCase(detail, "OID") != std::string_view::npos) return DbResult(unique ? kOidInUse : kOidConstraint);
  return DbResult(kFailed);
}
}  // namespace

RESULT_PAIR MapConstraintError(int code, int extendedCode, std::string_view message) {
  // The low byte holds the primary code, so an extended code passes too: 2067 & 0xFF is 19,
  // SQLITE_CONSTRAINT.
  if ((code & 0xFF) != SQLITE_CONSTRAINT) return DbResult(kFailed);
  std::string_view detail = message;
  if (const std::size_t colon = message.find("]: "); colon != std::string_view::npos) detail = message.substr(colon + 3);
  const auto columns = FailedColumns(detail);
  if (columns.empty()) return MapByKeywords(detail);
  // Tells a value in use from another constraint: "NOT NULL constraint failed: T.NAME" comes with
  // extended code 1299, neither of these two, and gives kNameConstraint.
  const bool unique = extendedCode == SQLITE_CONSTRAINT_UNIQUE || extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY;
  if (HasColumn(columns, "NAME")) return DbResult(unique ? kNameInUse : kNameConstraint);
  if (HasColumn(columns, "OID")) return DbResult(unique ? kOidInUse : kOidConstraint);
  return DbResult(kFailed);
}
}  // namespace resdb
