#include "resdb/sqlite_collation.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace {
// Texts that the natural order holds equal (case, leading zeros) still get a fixed order, so that the
// collation is a total order as SQLite requires and paging never skips or repeats a name.
int CompareTotal(std::string_view a, std::string_view b) {
  const int logical = platform::CompareLogical(a, b);
  if (logical != 0) return logical < 0 ? -1 : 1;
  const int binary = a.compare(b);
  return binary < 0 ? -1 : (binary > 0 ? 1 : 0);
}

int CompareUtf8(void*, int lengthA, const void* a, int lengthB, const void* b) {
  return CompareTotal(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
                      std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

std::string NativeUtf16ToUtf8(const void* data, int byteLength) {
  std::u16string units(static_cast<std::size_t>(byteLength) / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);  // the bytes need not be aligned
  return platform::Utf16ToUtf8(units);
}

int CompareUtf16(void*, int lengthA, const void* a, int lengthB, const void* b) {
  return CompareTotal(NativeUtf16ToUtf8(a, lengthA), NativeUtf16ToUtf8(b, lengthB));
}
}  // namespace

int RegisterLogicalCollation(sqlite3* db) {
  int rc = sqlite3_create_collation_v2(db, kLogicalCollationName, SQLITE_UTF8, nullptr, CompareUtf8, nullptr);
  if (rc != SQLITE_OK) return rc;
  return sqlite3_create_collation_v2(db, kLogicalCollationName, SQLITE_UTF16, nullptr, CompareUtf16, nullptr);
}
