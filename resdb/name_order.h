#pragma once
// The order of "ORDER BY NAME COLLATE StrCmpLogical", worked out in the program: each row's name is turned
// into a key once, where SQLite's sorter calls the collation for every comparison. Rows whose names tie
// (the same bytes) keep the order they were read in, as the sorter keeps them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "resdb/sqlite_wrapper.h"

namespace resdb {
// Whether the connection's texts reach the collation as they are read (UTF-8); a store kept in UTF-16
// converts them its own way, so its listings are left to SQLite's sorter.
bool NamesSortInProgram(CppSQLite3DB& db);

// The keys of a listing's names, in the order of its rows. A listing holds thousands: they share one
// buffer of text instead of two strings each. A name longer than the part it keys (platform::
// AppendLogicalKeyPrefix) is not held again: where the keys cannot order it, the listing's record, which holds
// it already, gives it (TextAt).
class NameOrderKeys {
 public:
  // Adds the key of the current row's name column; false (nothing added) for a number, which the keys do
  // not order.
  bool Add(const CppSQLite3Query& query, int column);
  std::size_t Size() const { return keys_.size(); }
  // Keeps the first count keys.
  void Truncate(std::size_t count);
  // The name of the row at a position (from 0), as its name column holds it.
  using TextAt = std::function<std::string_view(std::size_t position)>;
  // Whether the keys already come in their order (rows stored in the order of their names need no sort).
  bool InOrder(const TextAt& textAt) const;
  // Positions 0 .. Size()-1 in the order of their keys, ties in position order.
  std::vector<std::size_t> Order(const TextAt& textAt) const;

 private:
  struct Key {
    std::size_t offset = 0;       // in text_: the natural-order key, then the bytes
    std::uint32_t logical = 0;    // length of a text's natural-order key of its first bytes (none for NULL
                                  // and blobs)
    bool whole = true;            // whether that key is the whole text's
    std::uint32_t bytes = 0;      // length of the text or blob itself: the collation's tie-break
    int rank = 0;                 // SQLite's order of storage classes: NULL, then text, then blobs
  };
  std::string_view Logical(const Key& key) const { return std::string_view(text_).substr(key.offset, key.logical); }
  // The text itself: held for a whole key, else the row's record's.
  std::string_view Bytes(std::size_t position, const TextAt& textAt) const;
  bool Precedes(std::size_t x, std::size_t y, const TextAt& textAt) const;

  std::string text_;
  std::vector<Key> keys_;
};
}  // namespace resdb
