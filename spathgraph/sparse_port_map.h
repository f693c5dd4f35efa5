#pragma once
// A PortMap that takes the room of one pointer until a value is first entered. Most of the graph's tens of
// thousands of nodes and output links never count anything per port (only distributors and decollators
// do), and an empty PortMap in each of them was a sixth of an output link. It answers as the PortMap does
// for the calls the graph makes; clear() gives the room back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "spathgraph/port_map.h"

template <typename V>
class SparsePortMap {
 public:
  using Map = PortMap<V>;
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;
  using size_type = typename Map::size_type;

  SparsePortMap() = default;
  SparsePortMap(const SparsePortMap& other) : map_(other.map_ ? std::make_unique<Map>(*other.map_) : nullptr) {}
  SparsePortMap& operator=(const SparsePortMap& other) {
    if (this != &other) map_ = other.map_ ? std::make_unique<Map>(*other.map_) : nullptr;
    return *this;
  }
  SparsePortMap(SparsePortMap&&) noexcept = default;
  SparsePortMap& operator=(SparsePortMap&&) noexcept = default;
  ~SparsePortMap() = default;

  iterator begin() { return Values().begin(); }
  iterator end() { return Values().end(); }
  const_iterator begin() const { return Values().begin(); }
  const_iterator end() const { return Values().end(); }
  bool empty() const { return !map_ || map_->empty(); }
  size_type size() const { return map_ ? map_->size() : 0; }
  void clear() noexcept { map_.reset(); }

  iterator find(std::int32_t port) { return map_ ? map_->find(port) : end(); }
  const_iterator find(std::int32_t port) const { return map_ ? std::as_const(*map_).find(port) : end(); }
  bool contains(std::int32_t port) const { return map_ && map_->contains(port); }
  V& operator[](std::int32_t port) {
    if (!map_) map_ = std::make_unique<Map>();
    return (*map_)[port];
  }
  size_type erase(std::int32_t port) { return map_ ? map_->erase(port) : 0; }

  friend bool operator==(const SparsePortMap& a, const Map& b) { return a.map_ ? *a.map_ == b : b.empty(); }

 private:
  // Where an absent map's begin and end point: an empty map no one writes to.
  static Map& None() {
    static Map none;
    return none;
  }
  Map& Values() { return map_ ? *map_ : None(); }
  const Map& Values() const { return map_ ? *map_ : None(); }

  std::unique_ptr<Map> map_;
};
