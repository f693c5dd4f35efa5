#pragma once
// Hashing and equality of keys (OIDs, names) that match either exactly or without ASCII case, as SQLite's
// BINARY and NOCASE collations match them, for containers of string views into records already held:
// looking a key up copies and folds nothing.
#include <cstddef>
#include <string_view>
#include <unordered_set>

namespace resdb {
struct KeyHash {
  using is_transparent = void;
  bool ignoreCase = true;
  std::size_t operator()(std::string_view text) const;
};
struct KeyEqual {
  using is_transparent = void;
  bool ignoreCase = true;
  bool operator()(std::string_view a, std::string_view b) const;
};

using KeySet = std::unordered_set<std::string_view, KeyHash, KeyEqual>;

// An empty set whose keys match without case when ignoreCase is set.
inline KeySet MakeKeySet(bool ignoreCase, std::size_t buckets = 0) {
  return KeySet(buckets, KeyHash{ignoreCase}, KeyEqual{ignoreCase});
}
}  // namespace resdb
