/*
 * Sorts the names of a listing by comparing keys prepared once per row. Add has to be called for
 * each row in reading order, since a key's position stands for its row; InOrder can then spare the
 * sort, and Order gives the sorted positions. The keys share one text buffer and find their part
 * by offset, while TextAt supplies, by the same position, a name too long to be held.
 */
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
      key.whole = platform::AppendLogicalKeyPrefix(text_, bytes);
      key.logical = static_cast<std::uint32_t>(text_.size() - key.offset);
      key.bytes = static_cast<std::uint32_t>(bytes.size());
      // The text is held behind its key only when the key covers all of it; otherwise Bytes asks
      // textAt.
      if (key.whole) text_.append(bytes);
      break;
    }
    case kBlobClass: {
      key.rank = 2;
      const std::string_view bytes = query.GetTextView(column);
      key.bytes = static_cast<std::uint32_t>(bytes.size());
      // whole stays true and logical 0, so Bytes finds a blob right at its offset.
      text_.append(bytes);
      break;
    }
    default:
      // No key is pushed here, so if the caller went on adding, later positions would no longer
      // match their rows.
      return false;
  }
  keys_.push_back(key);
  return true;
}

void NameOrderKeys::Truncate(std::size_t count) {
  if (count >= keys_.size()) return;
  // Keys are laid down in order, so the offset of the first one dropped is where the kept text
  // ends.
  text_.resize(keys_[count].offset);
  keys_.resize(count);
}

std::string_view NameOrderKeys::Bytes(std::size_t position, const TextAt& textAt) const {
  const Key& key = keys_[position];
  if (!key.whole) return textAt(position);
  return std::string_view(text_).substr(key.offset + key.logical, key.bytes);
}

bool NameOrderKeys::Precedes(std::size_t x, std::size_t y, const TextAt& textAt) const {
  const Key& a = keys_[x];
  const Key& b = keys_[y];
  if (a.rank != b.rank) return a.rank < b.rank;
  const std::string_view textA = Bytes(x, textAt);
  const std::string_view textB = Bytes(y, textAt);
  const int c = platform::CompareLogicalKeyed({Logical(a), a.whole, textA}, {Logical(b), b.whole, textB});
  if (c != 0) return c < 0;
  // Equal bytes give false both ways, which leaves ties to the stable sort and lets InOrder accept
  // them.
  return textA < textB;
}

bool NameOrderKeys::InOrder(const TextAt& textAt) const {
  for (std::size_t i = 1; i < keys_.size(); ++i) {
    if (Precedes(i, i - 1, textAt)) return false;
  }
  return true;
}

std::vector<std::size_t> NameOrderKeys::Order(const TextAt& textAt) const {
  std::vector<std::size_t> order(keys_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return Precedes(a, b, textAt); });
  return order;
}
}  // namespace resdb
