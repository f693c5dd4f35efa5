#pragma once
// A set of small numbers (signal kinds, channel numbers) kept sorted in one array: up to four numbers in
// the object itself, more on the heap. Channel records and graph ports carry a few each, thousands of
// records are listed at once, and a tree node per number made them the largest part of the memory and the
// allocations. It answers as std::set<std::int32_t> does (ordered iteration, insert, erase, find, count,
// lower_bound, comparisons), so code written for one reads the same.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

class NumberSet {
 public:
  using key_type = std::int32_t;
  using value_type = std::int32_t;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const std::int32_t&;
  using const_reference = const std::int32_t&;
  using pointer = const std::int32_t*;
  using const_pointer = const std::int32_t*;
  using const_iterator = const std::int32_t*;
  using iterator = const_iterator;  // the numbers stay sorted: no element is written through an iterator
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;

  NumberSet() noexcept : inline_{} {}
  NumberSet(std::initializer_list<std::int32_t> numbers) : NumberSet() { insert(numbers.begin(), numbers.end()); }
  template <typename Iterator>
  NumberSet(Iterator first, Iterator last) : NumberSet() {
    insert(first, last);
  }
  NumberSet(const NumberSet& other) : NumberSet() { CopyFrom(other); }
  NumberSet(NumberSet&& other) noexcept : NumberSet() { Take(other); }
  NumberSet& operator=(const NumberSet& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  NumberSet& operator=(NumberSet&& other) noexcept {
    if (this != &other) {
      Free();
      Take(other);
    }
    return *this;
  }
  NumberSet& operator=(std::initializer_list<std::int32_t> numbers) {
    clear();
    insert(numbers.begin(), numbers.end());
    return *this;
  }
  ~NumberSet() { Free(); }

  const_iterator begin() const noexcept { return Data(); }
  const_iterator end() const noexcept { return Data() + size_; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  const_reverse_iterator crbegin() const noexcept { return rbegin(); }
  const_reverse_iterator crend() const noexcept { return rend(); }

  bool empty() const noexcept { return size_ == 0; }
  size_type size() const noexcept { return size_; }
  void clear() noexcept { size_ = 0; }
  // Room for count numbers without a further allocation.
  void reserve(size_type count) {
    if (count > capacity_) Grow(count);
  }

  const_iterator lower_bound(std::int32_t number) const { return std::lower_bound(begin(), end(), number); }
  const_iterator upper_bound(std::int32_t number) const { return std::upper_bound(begin(), end(), number); }
  const_iterator find(std::int32_t number) const {
    const const_iterator at = lower_bound(number);
    return at != end() && *at == number ? at : end();
  }
  size_type count(std::int32_t number) const { return find(number) != end() ? 1 : 0; }
  bool contains(std::int32_t number) const { return find(number) != end(); }

  std::pair<const_iterator, bool> insert(std::int32_t number) {
    if (size_ == 0 || Data()[size_ - 1] < number) return {Append(number), true};  // ascending input
    const const_iterator at = lower_bound(number);
    if (*at == number) return {at, false};
    return {InsertAt(static_cast<size_type>(at - begin()), number), true};
  }
  // The hint is not needed; it lets std::inserter fill the set.
  const_iterator insert(const_iterator /*hint*/, std::int32_t number) { return insert(number).first; }
  template <typename Iterator>
  void insert(Iterator first, Iterator last) {
    for (; first != last; ++first) insert(static_cast<std::int32_t>(*first));
  }
  void insert(std::initializer_list<std::int32_t> numbers) { insert(numbers.begin(), numbers.end()); }
  std::pair<const_iterator, bool> emplace(std::int32_t number) { return insert(number); }

  size_type erase(std::int32_t number) {
    const const_iterator at = find(number);
    if (at == end()) return 0;
    erase(at);
    return 1;
  }
  // The element after the erased one.
  const_iterator erase(const_iterator at) { return erase(at, at + 1); }
  const_iterator erase(const_iterator first, const_iterator last) {
    std::int32_t* data = Data();
    const auto from = static_cast<size_type>(first - data);
    const auto to = static_cast<size_type>(last - data);
    std::copy(data + to, data + size_, data + from);
    size_ -= static_cast<std::uint32_t>(to - from);
    return Data() + from;
  }

  void swap(NumberSet& other) noexcept {
    NumberSet kept(std::move(other));
    other = std::move(*this);
    *this = std::move(kept);
  }
  friend void swap(NumberSet& a, NumberSet& b) noexcept { a.swap(b); }

  friend bool operator==(const NumberSet& a, const NumberSet& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend std::strong_ordering operator<=>(const NumberSet& a, const NumberSet& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static constexpr std::uint32_t kInline = 4;

  bool OnHeap() const noexcept { return capacity_ > kInline; }
  const std::int32_t* Data() const noexcept { return OnHeap() ? heap_ : inline_; }
  std::int32_t* Data() noexcept { return OnHeap() ? heap_ : inline_; }

  void Free() noexcept {
    if (OnHeap()) delete[] heap_;
    capacity_ = kInline;
    size_ = 0;
  }
  void Take(NumberSet& other) noexcept {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.OnHeap()) {
      heap_ = other.heap_;
    } else {
      CopyInline(other);
    }
    other.capacity_ = kInline;
    other.size_ = 0;
  }
  // The room in the object as one block: a call to copy a few numbers cost more than the numbers.
  void CopyInline(const NumberSet& other) noexcept { std::memcpy(inline_, other.inline_, sizeof inline_); }
  void CopyFrom(const NumberSet& other) {
    if (OnHeap() || other.OnHeap()) {
      Assign(other.begin(), other.size());
      return;
    }
    CopyInline(other);
    size_ = other.size_;
  }
  void Assign(const std::int32_t* numbers, size_type count) {
    if (count > capacity_) {
      Free();
      Grow(count);
    }
    std::copy(numbers, numbers + count, Data());
    size_ = static_cast<std::uint32_t>(count);
  }
  void Grow(size_type count) {
    const auto capacity = static_cast<std::uint32_t>(std::max<size_type>(count, 2 * size_type{capacity_}));
    auto* numbers = new std::int32_t[capacity];
    std::copy(begin(), end(), numbers);
    if (OnHeap()) delete[] heap_;
    heap_ = numbers;
    capacity_ = capacity;
  }
  const_iterator Append(std::int32_t number) {
    if (size_ == capacity_) Grow(size_type{size_} + 1);
    Data()[size_] = number;
    return Data() + size_++;
  }
  const_iterator InsertAt(size_type at, std::int32_t number) {
    if (size_ == capacity_) Grow(size_type{size_} + 1);
    std::int32_t* data = Data();
    std::copy_backward(data + at, data + size_, data + size_ + 1);
    data[at] = number;
    ++size_;
    return data + at;
  }

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInline;  // above kInline the numbers live on the heap
  union {
    std::int32_t inline_[kInline];
    std::int32_t* heap_;
  };
};
