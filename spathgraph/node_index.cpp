#include "spathgraph/node_index.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace {

constexpr std::size_t kFirstIndexCapacity = 16;

}  // namespace

std::uint32_t SPathNodeIndex::Tag(std::string_view name) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::hash<std::string_view>()(name)) >> 32);
}

SPathNodeIndex::Slot* SPathNodeIndex::Lookup(std::string_view name, std::uint32_t tag) const {
  const std::size_t mask = capacity_ - 1;
  for (std::size_t at = Home(tag);; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (!slot.node) return &slot;
    if (slot.tag == tag && std::string_view(slot.name, slot.length) == name) return &slot;
  }
}

bool SPathNodeIndex::emplace(std::string_view name, const CSPathDevicePtr* entry) {
  if (!entry || !*entry) return false;
  // At most three quarters full: a look-up of an absent name stops at a free slot after a few probes.
  if ((size_ + 1) * 4 > capacity_ * 3) Grow();
  const std::uint32_t tag = Tag(name);
  Slot* slot = Lookup(name, tag);
  if (slot->node) return false;
  *slot = {name.data(), static_cast<std::uint32_t>(name.size()), tag, entry->get()};
  ++size_;
  return true;
}

void SPathNodeIndex::erase(std::string_view name) {
  if (size_ == 0) return;
  Slot* slot = Lookup(name, Tag(name));
  if (!slot->node) return;
  // Backward shift: the entries after the hole that probed past it move into it, so that no look-up stops
  // early at a free slot.
  const std::size_t mask = capacity_ - 1;
  std::size_t hole = static_cast<std::size_t>(slot - slots_.get());
  for (std::size_t next = (hole + 1) & mask; slots_[next].node; next = (next + 1) & mask) {
    const std::size_t home = Home(slots_[next].tag);
    // The entry stays unless its home lies cyclically outside (hole, next].
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = Slot{};
  --size_;
}

CSPathDevicePtr SPathNodeIndex::Find(std::string_view name) const {
  if (size_ == 0) return nullptr;
  const Slot* slot = Lookup(name, Tag(name));
  // Every node entered is held by the graph's map, so it has an owner to share.
  return slot->node ? slot->node->shared_from_this() : nullptr;
}

void SPathNodeIndex::clear() {
  std::fill(slots_.get(), slots_.get() + capacity_, Slot{});
  size_ = 0;
}

void SPathNodeIndex::Grow() {
  const std::size_t capacity = capacity_ == 0 ? kFirstIndexCapacity : capacity_ * 2;
  const std::unique_ptr<Slot[]> old = std::move(slots_);
  const std::size_t oldCapacity = capacity_;
  slots_ = std::make_unique<Slot[]>(capacity);
  capacity_ = capacity;
  bits_ = std::countr_zero(capacity);
  const std::size_t mask = capacity_ - 1;
  for (std::size_t i = 0; i < oldCapacity; ++i) {
    if (!old[i].node) continue;
    std::size_t at = Home(old[i].tag);
    while (slots_[at].node) at = (at + 1) & mask;
    slots_[at] = old[i];
  }
}
