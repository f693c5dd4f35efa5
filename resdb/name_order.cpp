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

bool NameOrderKeys::Add(const CppSQLite3Query& query, int column) {
  Key key;
  key.offset = text_.size();
  switch (query.FieldDataType(column)) {
    case kNullClass:
      break;
    case kTextClass: {
      key.rank = 1;
      const std::string_view bytes = query.GetTextView(column);
      platform::AppendLogicalSortKey(text_, bytes);
      key.logical = static_cast<std::uint32_t>(text_.size() - key.offset);
      key.bytes = static_cast<std::uint32_t>(bytes.size());
      text_.append(bytes);
      break;
    }
    case kBlobClass: {
      key.rank = 2;
      const std::string_view bytes = query.GetTextView(column);
      key.bytes = static_cast<std::uint32_t>(bytes.size());
      text_.append(bytes);
      break;
    }
    default:
      return false;
  }
  keys_.push_back(key);
  return true;
}

void NameOrderKeys::Truncate(std::size_t count) {
  if (count >= keys_.size()) return;
  text_.resize(keys_[count].offset);
  keys_.resize(count);
}

bool NameOrderKeys::Precedes(const Key& x, const Key& y) const {
  if (x.rank != y.rank) return x.rank < y.rank;
  if (const int c = Logical(x).compare(Logical(y)); c != 0) return c < 0;
  return Bytes(x) < Bytes(y);
}

bool NameOrderKeys::InOrder() const {
  return std::is_sorted(keys_.begin(), keys_.end(), [this](const Key& x, const Key& y) { return Precedes(x, y); });
}

std::vector<std::size_t> NameOrderKeys::Order() const {
  std::vector<std::size_t> order(keys_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return Precedes(keys_[a], keys_[b]); });
  return order;
}
}  // namespace resdb
