/*
 * Copies the start of one stored column value into a string through a SQLite blob handle, without
 * running a statement.
 */
#include "resdb/text_prefix.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace resdb {

bool ReadTextPrefix(sqlite3* db, const std::string& table, const char* column, std::int64_t rowid,
                    std::size_t maxBytes, std::string& out) {
  sqlite3_blob* opened = nullptr;
  const int code = sqlite3_blob_open(db, "main", table.c_str(), column, rowid, 0, &opened);
  const std::unique_ptr<sqlite3_blob, decltype(&sqlite3_blob_close)> blob(opened, &sqlite3_blob_close);
  if (code != SQLITE_OK) return false;
  // A read past the value's end fails in SQLite, so 100 bytes asked of a 30-byte value become 30.
  const std::size_t bytes = std::min(maxBytes, static_cast<std::size_t>(sqlite3_blob_bytes(blob.get())));
  std::string prefix(bytes, '\0');
  if (bytes > 0 && sqlite3_blob_read(blob.get(), prefix.data(), static_cast<int>(bytes), 0) != SQLITE_OK) return false;
  out = std::move(prefix);
  return true;
}

}  // namespace resdb
