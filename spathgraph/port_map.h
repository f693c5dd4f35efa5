#pragma once
// A map from port numbers to values kept sorted in one array. A node has a few ports and the graph tens of
// thousands of nodes: a tree node per port was most of the graph's memory and allocations. It answers as
// std::map<std::int32_t, V> does (ordered iteration, find, lower_bound, operator[], erase), except that an
// insertion or erasure moves the values after it: hold no reference into the map across one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

template <typename V>
class PortMap {
 public:
  using key_type = std::int32_t;
  using mapped_type = V;
  using value_type = std::pair<std::int32_t, V>;
  using size_type = std::size_t;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  PortMap() = default;
  PortMap(std::initializer_list<value_type> entries) {
    for (const value_type& entry : entries) (*this)[entry.first] = entry.second;
  }

  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }

  bool empty() const noexcept { return entries_.empty(); }
  size_type size() const noexcept { return entries_.size(); }
  void clear() noexcept { entries_.clear(); }
  void reserve(size_type count) { entries_.reserve(count); }

  iterator lower_bound(std::int32_t port) {
    return std::lower_bound(entries_.begin(), entries_.end(), port, KeyBelow);
  }
  const_iterator lower_bound(std::int32_t port) const {
    return std::lower_bound(entries_.begin(), entries_.end(), port, KeyBelow);
  }
  iterator find(std::int32_t port) {
    const iterator at = lower_bound(port);
    return at != end() && at->first == port ? at : end();
  }
  const_iterator find(std::int32_t port) const {
    const const_iterator at = lower_bound(port);
    return at != end() && at->first == port ? at : end();
  }
  size_type count(std::int32_t port) const { return find(port) != end() ? 1 : 0; }
  bool contains(std::int32_t port) const { return find(port) != end(); }

  // The value of port, value-initialised when absent.
  V& operator[](std::int32_t port) { return try_emplace(port).first->second; }
  template <typename... Args>
  std::pair<iterator, bool> try_emplace(std::int32_t port, Args&&... args) {
    // Ports mostly come in ascending order: they are appended.
    if (entries_.empty() || entries_.back().first < port) {
      entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(port),
                            std::forward_as_tuple(std::forward<Args>(args)...));
      return {std::prev(entries_.end()), true};
    }
    const iterator at = lower_bound(port);
    if (at->first == port) return {at, false};
    return {entries_.emplace(at, std::piecewise_construct, std::forward_as_tuple(port),
                             std::forward_as_tuple(std::forward<Args>(args)...)),
            true};
  }

  size_type erase(std::int32_t port) {
    const iterator at = find(port);
    if (at == end()) return 0;
    entries_.erase(at);
    return 1;
  }
  // The entry after the erased one.
  iterator erase(const_iterator at) { return entries_.erase(at); }
  // Erases the entries whose port drop(port) answers true for.
  template <typename Predicate>
  void erase_if(Predicate drop) {
    std::erase_if(entries_, [&](const value_type& entry) { return drop(entry.first); });
  }

  friend bool operator==(const PortMap& a, const PortMap& b) { return a.entries_ == b.entries_; }

 private:
  static bool KeyBelow(const value_type& entry, std::int32_t port) { return entry.first < port; }

  std::vector<value_type> entries_;
};
