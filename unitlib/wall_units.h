#pragma once
// A wall's units in registration order with an index of the first unit at each cell, so that the many
// per-cell commands of a large wall find their unit without walking the whole list.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/cube_records.h"
#include "unitproto/cube_transport.h"
#include "unitproto/projector.h"

// A unit that got a protocol object, and the wall transport that carries it.
struct CUBE_UNIT_SLOT {
  std::unique_ptr<CProjector> unit;
  CComBase* transport = nullptr;
};

// The list changes only through push_back and clear, which keep the index with it; a unit's cell is fixed
// when its protocol object is made. Slots are not to be replaced in place.
class CUBE_WALL_UNITS {
 public:
  void push_back(CUBE_UNIT_SLOT slot);
  void clear();
  void reserve(std::size_t count) { slots_.reserve(count); }
  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  auto begin() { return slots_.begin(); }
  auto end() { return slots_.end(); }
  auto begin() const { return slots_.begin(); }
  auto end() const { return slots_.end(); }

  // The first slot at the cell in list order; null when none.
  CUBE_UNIT_SLOT* FirstAt(CUBE_POSITION cell);
  const CUBE_UNIT_SLOT* FirstAt(CUBE_POSITION cell) const;

 private:
  static std::uint16_t Key(CUBE_POSITION cell) { return static_cast<std::uint16_t>(cell.row << 8 | cell.column); }

  std::vector<CUBE_UNIT_SLOT> slots_;
  std::unordered_map<std::uint16_t, std::size_t> firstAt_;  // cell key -> index in slots_
};
