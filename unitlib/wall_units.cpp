/*
 * Keeps units in arrival order beside an index by cell; both containers must change together.
 */
#include "unitlib/wall_units.h"

void CUBE_WALL_UNITS::push_back(CUBE_UNIT_SLOT slot) {
  // try_emplace keeps an existing key, so the earliest unit at a cell stays its first. This must
  // precede the move, which empties slot.
  firstAt_.try_emplace(Key({slot.unit->Row(), slot.unit->Column()}), slots_.size());
  slots_.push_back(std::move(slot));
}

void CUBE_WALL_UNITS::clear() {
  slots_.clear();
  firstAt_.clear();
}

CUBE_UNIT_SLOT* CUBE_WALL_UNITS::FirstAt(CUBE_POSITION cell) {
  const auto found = firstAt_.find(Key(cell));
  return found == firstAt_.end() ? nullptr : &slots_[found->second];
}

const CUBE_UNIT_SLOT* CUBE_WALL_UNITS::FirstAt(CUBE_POSITION cell) const {
  const auto found = firstAt_.find(Key(cell));
  return found == firstAt_.end() ? nullptr : &slots_[found->second];
}
