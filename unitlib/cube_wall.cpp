/*
 * Keeps the registered walls and an index from unit name to cell and holding walls, both under one
 * re-entrant lock. Walls are handed out as shared pointers, so a wall taken from the table is
 * destroyed only when its last user lets go, and its destructor then gives back the COM ports. A
 * wall is registered first and its units added afterwards, because registering clears the old wall
 * of that name out of the index.
 */
#include "unitlib/cube_wall.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "unitlib/screen_protect_worker.h"
#include "unitlib/serial_line_notice.h"
#include "unitlib/serial_port_layer.h"

// Defined here because the worker held by unique_ptr is only forward-declared in the header, and
// creating or destroying the member needs its full type.
CUBE_WALL::CUBE_WALL() = default;

CUBE_WALL::~CUBE_WALL() {
  // The worker stops before the ports are given back, so it cannot drive units over a line this
  // wall has just closed.
  if (protectWorker) protectWorker->Stop();
  for (const std::uint16_t number : openedPorts) {
    zuk2::CloseSerialPort(*zuk2::CPortMap::Instance().GetPort(number));
    ForgetSerialLineWall(number, name);
  }
}

std::vector<CUBE_ENTRY> SortedCubeEntries(const std::vector<CUBE_ENTRY>& entries) {
  // The order is found on pointers and each entry copied once into place: a wall registers dozens of
  // entries, each with seven strings, which a sort of the copies would move many times.
  std::vector<const CUBE_ENTRY*> order;
  order.reserve(entries.size());
  for (const CUBE_ENTRY& entry : entries) order.push_back(&entry);
  std::stable_sort(order.begin(), order.end(), [](const CUBE_ENTRY* a, const CUBE_ENTRY* b) {
    // The tuples compare field by field: "A" at row 2 comes after "A" at row 1, whatever their
    // columns.
    return std::tie(a->name, a->row, a->column) < std::tie(b->name, b->row, b->column);
  });
  std::vector<CUBE_ENTRY> sorted;
  sorted.reserve(entries.size());
  for (const CUBE_ENTRY* entry : order) sorted.push_back(*entry);
  return sorted;
}

CUBE_WALL_PTR CCubeWallTable::Find(std::string_view name) const {
  std::lock_guard lock(lock_);
  const auto found = walls_.find(name);
  return found == walls_.end() ? nullptr : found->second;
}

bool CCubeWallTable::Contains(std::string_view name) const {
  std::lock_guard lock(lock_);
  return walls_.find(name) != walls_.end();
}

void CCubeWallTable::ForEach(const std::function<void(CUBE_WALL&)>& visit) const {
  std::lock_guard lock(lock_);
  // The hash map has no useful order, so pointers to its entries are sorted instead. The visitor
  // must not remove walls: the re-entrant lock would let it, and the pointers would dangle.
  std::vector<const NameMap<CUBE_WALL_PTR>::value_type*> inOrder;
  inOrder.reserve(walls_.size());
  for (const auto& entry : walls_) inOrder.push_back(&entry);
  std::sort(inOrder.begin(), inOrder.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* entry : inOrder) visit(*entry->second);
}

void CCubeWallTable::Register(CUBE_WALL_PTR wall) {
  std::lock_guard lock(lock_);
  const std::string name = wall->name;
  // emplace does not replace an existing entry, so without this the new wall would be discarded.
  // It also drops units held by the old wall alone, which is why AddUnit has to follow.
  Remove(name);
  walls_.emplace(name, std::move(wall));
}

bool CCubeWallTable::Remove(std::string_view name) {
  std::lock_guard lock(lock_);
  const auto found = walls_.find(name);
  if (found == walls_.end()) return false;
  // Must come before the erase, because the name passed is the key inside the entry being erased.
  ReleaseUnitsOf(found->first);
  walls_.erase(found);
  return true;
}

void CCubeWallTable::Clear() {
  std::lock_guard lock(lock_);
  for (const auto& entry : walls_) ReleaseUnitsOf(entry.first);
  walls_.clear();
}

std::optional<UNIT_LOCATION> CCubeWallTable::FindUnit(std::string_view name) const {
  std::lock_guard lock(lock_);
  const auto found = units_.find(name);
  if (found == units_.end()) return std::nullopt;
  return found->second;
}

std::optional<UNIT_PLACE> CCubeWallTable::FindUnitPlace(std::string_view name) const {
  std::lock_guard lock(lock_);
  const auto unit = units_.find(name);
  if (unit == units_.end()) return std::nullopt;
  UNIT_PLACE place{{unit->second.row, unit->second.column}, nullptr};
  if (!unit->second.walls.empty()) {
    // The set is ordered, so a unit held by "B" and "A" yields "A". If that wall is not in the
    // table the pointer stays null, and the other walls are not tried.
    if (const auto wall = walls_.find(*unit->second.walls.begin()); wall != walls_.end()) place.wall = wall->second;
  }
  return place;
}

void CCubeWallTable::AddUnit(const CUBE_ENTRY& entry, std::int32_t systemId, const std::string& wall) {
  std::lock_guard lock(lock_);
  auto [unit, added] = units_.try_emplace(entry.name);
  // Only a new entry is filled in; a unit already held by another wall just gains this wall's
  // name.
  if (added) unit->second = {entry.name, systemId, entry.row, entry.column, {}};
  unit->second.walls.insert(wall);
}

void CCubeWallTable::ClearUnits() {
  std::lock_guard lock(lock_);
  units_.clear();
}

void CCubeWallTable::ReleaseUnitsOf(const std::string& wall) {
  for (auto unit = units_.begin(); unit != units_.end();) {
    unit->second.walls.erase(wall);
    // erase returns the next element, so the loop goes on safely. Releasing "A" keeps a unit held
    // by "A" and "B" but drops one held by "A" alone.
    unit = unit->second.walls.empty() ? units_.erase(unit) : std::next(unit);
  }
}
