#pragma once
// Key lists of any length as a few statements: the keys go into bound lists ("IN (?, ?, ...)") of at most
// kMaxBoundValues values each, never into the statement text and never into one OR chain that outgrows
// SQLite's expression-depth limit.
#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace resdb {
inline constexpr std::size_t kMaxBoundValues = 999;

// count rows of parameters for "IN (VALUES ...)": PlaceholderRows(2, 2) is "(?, ?), (?, ?)".
std::string PlaceholderRows(std::size_t count, std::size_t width);

// fn(batch) for consecutive runs of at most perBatch items, in order.
template <typename T, typename Fn>
void ForEachBatch(const std::vector<T>& items, std::size_t perBatch, Fn&& fn) {
  const std::span<const T> all(items);
  for (std::size_t start = 0; start < all.size(); start += perBatch)
    fn(all.subspan(start, std::min(perBatch, all.size() - start)));
}
}  // namespace resdb
