#pragma once
// One registered wall of display units, and the library's wall table with its unit map. The wall engine
// adds to the wall record the fields of the wall's connections; this header holds what registration, the
// entries of the function table and the screen-protection plans need.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/cube_records.h"

struct AUTO_SCREEN_PROTECT;

struct CUBE_WALL {
  std::recursive_mutex lock;  // the wall's own lock; taken after the wall-table lock
  AUTO_SCREEN_PROTECT* protectSchedule = nullptr;  // the wall's plan in the library's plan table
  std::string name;
  std::uint8_t rowCount = 0;
  std::uint8_t columnCount = 0;
  std::int32_t systemId = -1;       // controller-service system of the wall's units; -1 none
  std::vector<CUBE_ENTRY> entries;  // as registered, sorted by name, then row, then column
  std::uint8_t syncCellInvalid = 1;  // 1 when the synchronisation cell lies outside the grid
  std::uint8_t syncRow = 0;
  std::uint8_t syncColumn = 0;
};

// Walls are shared so that an entry that found one keeps it alive while the wall is replaced or removed.
using CUBE_WALL_PTR = std::shared_ptr<CUBE_WALL>;

// Where a registered unit sits, and the walls that hold it.
struct UNIT_LOCATION {
  std::string name;
  std::int32_t systemId = -1;
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  std::set<std::string> walls;
};

// Sorts entries by name, then row, then column, as the wall keeps them.
void SortCubeEntries(std::vector<CUBE_ENTRY>& entries);

// The wall table and the unit map under the wall-table lock (re-entrant, so that a caller holding it may
// use every operation).
class CCubeWallTable {
 public:
  std::recursive_mutex& Lock() const { return lock_; }

  CUBE_WALL_PTR Find(std::string_view name) const;
  bool Contains(std::string_view name) const;
  std::vector<std::string> Names() const;
  // Visits every wall in name order under the lock.
  void ForEach(const std::function<void(CUBE_WALL&)>& visit) const;

  // Enters the wall under its name; a wall of that name is released first.
  void Register(CUBE_WALL_PTR wall);
  // Releases the wall; false when the name is not registered.
  bool Remove(std::string_view name);
  // Releases every wall.
  void Clear();

  std::optional<UNIT_LOCATION> FindUnit(std::string_view name) const;
  // Adds the wall to the unit's wall set, making the entry (with this position and system id) when the unit
  // is new; an existing entry keeps its position and system id.
  void AddUnit(const CUBE_ENTRY& entry, std::int32_t systemId, const std::string& wall);
  void ClearUnits();

 private:
  // The wall leaves the wall set of every unit; units left in no wall leave the map.
  void ReleaseUnitsOf(const std::string& wall);

  mutable std::recursive_mutex lock_;
  std::map<std::string, CUBE_WALL_PTR, std::less<>> walls_;
  std::map<std::string, UNIT_LOCATION, std::less<>> units_;
};
