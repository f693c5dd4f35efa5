#pragma once
// Reference counts of the rules: a key's count is the number of occupations not yet released, and a key
// (or a table level) exists only while something holds it.
#include <cstdint>

namespace rule_counts {

// Counts key up, creating it at 1; the new count.
template <class Map, class Key>
std::int32_t Up(Map& counts, const Key& key) {
  return ++counts[key];
}

// Counts key down and erases it at 0 or below: the count left, 0 when erased, -1 when key was not held.
template <class Map, class Key>
std::int32_t Down(Map& counts, const Key& key) {
  const auto found = counts.find(key);
  if (found == counts.end()) return -1;
  if (--found->second > 0) return found->second;
  counts.erase(found);
  return 0;
}

// Erases the entry at position when the table level it holds is empty.
template <class Map>
void EraseIfEmpty(Map& table, typename Map::iterator position) {
  if (position != table.end() && position->second.empty()) table.erase(position);
}

// The count of key, 0 when not held.
template <class Map, class Key>
std::int32_t Of(const Map& counts, const Key& key) {
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

}  // namespace rule_counts
