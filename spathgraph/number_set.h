#pragma once
// The channel sets of the graph's ports (signal kinds, the inputs an output may be switched to): a few small
// numbers each, kept sorted in one vector rather than in a tree node per number. It reads like the
// std::set<std::int32_t> the records carry: ordered iteration, insert, count, find, erase; it is made from and
// converts to one.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

class SPathNumberSet {
 public:
  using value_type = std::int32_t;
  using size_type = std::size_t;
  using const_iterator = std::vector<std::int32_t>::const_iterator;
  using iterator = const_iterator;

  SPathNumberSet() = default;
  SPathNumberSet(std::initializer_list<std::int32_t> numbers) { insert(numbers.begin(), numbers.end()); }
  SPathNumberSet(const std::set<std::int32_t>& numbers) : numbers_(numbers.begin(), numbers.end()) {}  // NOLINT
  SPathNumberSet& operator=(const std::set<std::int32_t>& numbers) {
    numbers_.assign(numbers.begin(), numbers.end());
    return *this;
  }
  // Takes the numbers, leaving the set empty, as a move would.
  SPathNumberSet& operator=(std::set<std::int32_t>&& numbers) {
    numbers_.assign(numbers.begin(), numbers.end());
    numbers.clear();
    return *this;
  }
  SPathNumberSet& operator=(std::initializer_list<std::int32_t> numbers) {
    clear();
    insert(numbers.begin(), numbers.end());
    return *this;
  }
  // The same numbers as a std::set, for the interfaces that take one.
  operator std::set<std::int32_t>() const { return {numbers_.begin(), numbers_.end()}; }  // NOLINT

  const_iterator begin() const { return numbers_.begin(); }
  const_iterator end() const { return numbers_.end(); }
  bool empty() const { return numbers_.empty(); }
  size_type size() const { return numbers_.size(); }
  void clear() { numbers_.clear(); }

  const_iterator find(std::int32_t number) const {
    const auto at = std::lower_bound(numbers_.begin(), numbers_.end(), number);
    return at != numbers_.end() && *at == number ? at : numbers_.end();
  }
  size_type count(std::int32_t number) const { return find(number) != end() ? 1 : 0; }
  bool contains(std::int32_t number) const { return count(number) != 0; }

  std::pair<const_iterator, bool> insert(std::int32_t number) {
    const auto at = std::lower_bound(numbers_.begin(), numbers_.end(), number);
    if (at != numbers_.end() && *at == number) return {at, false};
    return {numbers_.insert(at, number), true};
  }
  template <typename Iterator>
  void insert(Iterator first, Iterator last) {
    for (; first != last; ++first) insert(*first);
  }
  size_type erase(std::int32_t number) {
    const auto at = find(number);
    if (at == end()) return 0;
    numbers_.erase(at);
    return 1;
  }

  friend bool operator==(const SPathNumberSet&, const SPathNumberSet&) = default;
  friend bool operator==(const SPathNumberSet& a, const std::set<std::int32_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::vector<std::int32_t> numbers_;
};
