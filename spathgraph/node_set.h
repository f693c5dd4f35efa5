#pragma once
// A set of node pointers in one open-addressed array (linear probing), the first four of them in the object
// itself. A route search makes such sets for every sink, step and attempt (nodes on the path, dead, used,
// banned): a heap node per element made them its most frequent allocation, and after heavy heap churn
// elsewhere in the process those nodes lay scattered over the heap. It answers as
// std::unordered_set<const CSPathDevice*> does for what the searches ask (insert, erase, count, find,
// iteration in no particular order); an insertion or erasure invalidates iterators, and a set moved from is
// empty.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

class CSPathDevice;

class SPathNodeSet {
 public:
  using key_type = const CSPathDevice*;
  using value_type = key_type;
  using size_type = std::size_t;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = SPathNodeSet::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return *slot_; }
    pointer operator->() const { return slot_; }
    const_iterator& operator++() {
      ++slot_;
      SkipEmpty();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.slot_ == b.slot_; }

   private:
    friend class SPathNodeSet;
    const_iterator(const value_type* slot, const value_type* end) : slot_(slot), end_(end) { SkipEmpty(); }
    void SkipEmpty() {
      while (slot_ != end_ && *slot_ == Empty()) ++slot_;
    }
    const value_type* slot_ = nullptr;
    const value_type* end_ = nullptr;
  };
  using iterator = const_iterator;

  SPathNodeSet() noexcept { std::fill(inline_, inline_ + kInline, Empty()); }
  SPathNodeSet(std::initializer_list<value_type> nodes) : SPathNodeSet() { insert(nodes.begin(), nodes.end()); }
  template <typename Iterator>
  SPathNodeSet(Iterator first, Iterator last) : SPathNodeSet() {
    insert(first, last);
  }
  SPathNodeSet(const SPathNodeSet& other) : SPathNodeSet() { *this = other; }
  SPathNodeSet(SPathNodeSet&& other) noexcept : SPathNodeSet() { *this = std::move(other); }
  SPathNodeSet& operator=(const SPathNodeSet& other) {
    if (this == &other) return *this;
    clear();
    Reserve(other.size_);
    for (const value_type node : other) Place(node);
    size_ = other.size_;
    return *this;
  }
  SPathNodeSet& operator=(SPathNodeSet&& other) noexcept {
    if (this == &other) return *this;
    if (!other.heap_) {
      *this = static_cast<const SPathNodeSet&>(other);
      other.clear();
      return *this;
    }
    heap_ = std::move(other.heap_);
    capacity_ = other.capacity_;
    size_ = other.size_;
    other.capacity_ = kInline;
    other.clear();
    return *this;
  }
  ~SPathNodeSet() = default;

  const_iterator begin() const { return {Slots(), Slots() + capacity_}; }
  const_iterator end() const { return {Slots() + capacity_, Slots() + capacity_}; }
  bool empty() const noexcept { return size_ == 0; }
  size_type size() const noexcept { return size_; }
  // Empties the set and keeps its room.
  void clear() noexcept {
    std::fill(Slots(), Slots() + capacity_, Empty());
    size_ = 0;
  }

  const_iterator find(value_type node) const {
    const value_type* slot = Lookup(node);
    return *slot == node ? const_iterator(slot, Slots() + capacity_) : end();
  }
  size_type count(value_type node) const { return *Lookup(node) == node ? 1 : 0; }
  bool contains(value_type node) const { return count(node) != 0; }

  std::pair<const_iterator, bool> insert(value_type node) {
    value_type* slot = Lookup(node);
    if (*slot == node) return {const_iterator(slot, Slots() + capacity_), false};
    if ((size_ + 1) * 2 > capacity_) {
      Reserve(size_ + 1);
      slot = Lookup(node);
    }
    *slot = node;
    ++size_;
    return {const_iterator(slot, Slots() + capacity_), true};
  }
  template <typename Iterator>
  void insert(Iterator first, Iterator last) {
    for (; first != last; ++first) insert(*first);
  }

  size_type erase(value_type node) {
    value_type* slot = Lookup(node);
    if (*slot != node) return 0;
    // Backward shift: the entries after the hole that probed past it move into it, so that no lookup stops
    // early at an empty slot.
    const std::size_t mask = capacity_ - 1;
    std::size_t hole = static_cast<std::size_t>(slot - Slots());
    for (std::size_t next = (hole + 1) & mask; Slots()[next] != Empty(); next = (next + 1) & mask) {
      const std::size_t home = Home(Slots()[next]);
      // The entry stays unless its home lies cyclically outside (hole, next].
      if (((next - home) & mask) >= ((next - hole) & mask)) {
        Slots()[hole] = Slots()[next];
        hole = next;
      }
    }
    Slots()[hole] = Empty();
    --size_;
    return 1;
  }

  friend bool operator==(const SPathNodeSet& a, const SPathNodeSet& b) {
    if (a.size_ != b.size_) return false;
    return std::all_of(a.begin(), a.end(), [&b](value_type node) { return b.count(node) != 0; });
  }

 private:
  static constexpr std::size_t kInline = 8;
  // No node lives at the highest address: the mark of a free slot (null is a key like any other).
  static value_type Empty() { return reinterpret_cast<value_type>(~std::uintptr_t{0}); }

  value_type* Slots() { return heap_ ? heap_.get() : inline_; }
  const value_type* Slots() const { return heap_ ? heap_.get() : inline_; }
  std::size_t Home(value_type node) const {
    // Nodes are heap blocks 16 bytes apart at least; Fibonacci hashing spreads their addresses.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node) >> 4);
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(capacity_)));
  }
  // The slot holding node, or the free slot where it would go.
  value_type* Lookup(value_type node) {
    const std::size_t mask = capacity_ - 1;
    value_type* slots = Slots();
    for (std::size_t at = Home(node);; at = (at + 1) & mask) {
      if (slots[at] == node || slots[at] == Empty()) return slots + at;
    }
  }
  const value_type* Lookup(value_type node) const { return const_cast<SPathNodeSet*>(this)->Lookup(node); }
  // Puts a node known to be absent, with room known to be there.
  void Place(value_type node) { *Lookup(node) = node; }
  // Room for count nodes at half load at most. Most lookups are of nodes the set does not hold, and nodes of a
  // size-class heap (mimalloc) lie in no regular sequence: at three quarters' load such a lookup probed about
  // eight slots, and the full-wall route search took a tenth more instructions than at half load.
  void Reserve(std::size_t count) {
    std::size_t capacity = capacity_;
    while (count * 2 > capacity) capacity *= 2;
    if (capacity == capacity_) return;
    const std::unique_ptr<value_type[]> old = std::move(heap_);
    const value_type* from = old ? old.get() : inline_;  // the inline slots are not used again meanwhile
    const std::size_t oldCapacity = capacity_;
    heap_ = std::make_unique_for_overwrite<value_type[]>(capacity);
    capacity_ = capacity;
    std::fill(heap_.get(), heap_.get() + capacity_, Empty());
    for (std::size_t i = 0; i < oldCapacity; ++i) {
      if (from[i] != Empty()) Place(from[i]);
    }
  }

  std::unique_ptr<value_type[]> heap_;  // null while the nodes fit inline
  std::size_t capacity_ = kInline;      // a power of two
  std::size_t size_ = 0;
  value_type inline_[kInline];
};
