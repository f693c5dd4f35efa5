#include "resdb/name_order.h"

#include <algorithm>
#include <numeric>

#include "platform/text.h"

namespace {
// SQLite's storage classes as CppSQLite3Query::FieldDataType gives them.
constexpr int kTextClass = 3;
constexpr int kBlobClass = 4;
constexpr int kNullClass = 5;
}  // namespace

namespace resdb {
bool NamesSortInProgram(CppSQLite3DB& db) {
  // Asked before every listing: the statement is compiled once per connection.
  try {
    auto stmt = db.CompileStatement("PRAGMA encoding;");
    const auto query = stmt.ExecQuery();
    return !query.Eof() && query.GetTextView(0) == "UTF-8";
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

std::optional<NameOrderKey> NameOrderKeyOf(const CppSQLite3Query& query, int column) {
  NameOrderKey key;
  switch (query.FieldDataType(column)) {
    case kNullClass:
      return key;
    case kTextClass:
      key.rank = 1;
      key.bytes.assign(query.GetTextView(column));
      key.logical = platform::LogicalSortKey(key.bytes);
      return key;
    case kBlobClass:
      key.rank = 2;
      key.bytes.assign(query.GetTextView(column));
      return key;
    default:
      return std::nullopt;
  }
}

namespace {
bool Precedes(const NameOrderKey& x, const NameOrderKey& y) {
  if (x.rank != y.rank) return x.rank < y.rank;
  if (const int c = x.logical.compare(y.logical); c != 0) return c < 0;
  return x.bytes < y.bytes;
}
}  // namespace

bool InNameOrder(const std::vector<NameOrderKey>& keys) { return std::is_sorted(keys.begin(), keys.end(), Precedes); }

std::vector<std::size_t> NameOrder(const std::vector<NameOrderKey>& keys) {
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return Precedes(keys[a], keys[b]); });
  return order;
}
}  // namespace resdb
