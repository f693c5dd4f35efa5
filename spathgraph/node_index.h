#pragma once
// The graph's nodes by name through a hash, for the look-ups of every hop of every route: one open-addressed
// array (linear probing) of slots that hold a part of the name's hash, where the name lies and the node. A
// look-up reads a slot or two and the name it finds; a node-based hash map read its bucket, two list nodes
// and the map entry as well, each elsewhere in a heap that holds the whole store, and so cost an operation
// on a wall more, the more the store held.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "spathgraph/spath_device.h"

class SPathNodeIndex {
 public:
  SPathNodeIndex() = default;
  SPathNodeIndex(const SPathNodeIndex&) = delete;
  SPathNodeIndex& operator=(const SPathNodeIndex&) = delete;

  // Enters the node of entry under name, which views text that lasts while the entry does (the node's own
  // name). A name already entered keeps its node; a null node is not entered. True when entered.
  bool emplace(std::string_view name, const CSPathDevicePtr* entry);
  // Drops the entry of the name, when there is one.
  void erase(std::string_view name);
  // The node entered under the name, or null.
  CSPathDevicePtr Find(std::string_view name) const;
  // Drops every entry and keeps the room.
  void clear();
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    const char* name = nullptr;
    std::uint32_t length = 0;
    std::uint32_t tag = 0;         // the upper half of the name's hash
    CSPathDevice* node = nullptr;  // null: a free slot
  };

  static std::uint32_t Tag(std::string_view name);
  // The slot where a tag's probe run starts: its upper bits pick it, so that growing needs no names.
  std::size_t Home(std::uint32_t tag) const { return tag >> (32 - bits_); }
  // The slot holding the name, or the free slot where it would go (once there is room).
  Slot* Lookup(std::string_view name, std::uint32_t tag) const;
  void Grow();

  std::unique_ptr<Slot[]> slots_;
  std::size_t capacity_ = 0;  // a power of two, 0 before the first entry
  int bits_ = 0;              // log2 of the capacity
  std::size_t size_ = 0;
};
