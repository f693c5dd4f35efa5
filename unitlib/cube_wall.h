#pragma once
// One registered wall of display units with its units' protocol objects and its two transports, and the
// library's wall table with its unit map.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/cube_records.h"
#include "unitlib/batch_kinds.h"
#include "unitlib/wall_units.h"
#include "unitlib/unit_requests.h"
#include "unitproto/projector.h"
#include "unitproto/cube_transport.h"

struct AUTO_SCREEN_PROTECT;
class CScreenProtectWorker;

// One unit command queued in a thread's batch. The unit, its transport and the caller's result item are not
// owned: the item must stay where it is until the batch ends.
struct CUBE_QUEUED_COMMAND {
  CProjector* unit = nullptr;
  CComBase* transport = nullptr;
  std::uint8_t replies = 0;  // expected reply count, as the protocol object reported it
  CUBE_BYTES request;
  RESULT_ITEM* item = nullptr;
  std::int32_t replyFlag = 1;  // non-zero when a reply is awaited
  std::uint16_t itemCode = 0xFFFF;  // the request's channel item header code (controller service)
};

// A calling thread's open batch on one wall: one queue per kind, in the order commands were queued.
struct CUBE_COMMAND_BATCH {
  std::array<std::vector<CUBE_QUEUED_COMMAND>, kCubeBatchKindCount> queues;
};

struct CUBE_WALL {
  CUBE_WALL();
  // Gives back the wall's share of every COM port it opened.
  ~CUBE_WALL();
  CUBE_WALL(const CUBE_WALL&) = delete;
  CUBE_WALL& operator=(const CUBE_WALL&) = delete;

  CUBE_SERIAL_LINE SerialLine() const { return {serialPort, serialSetting}; }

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

  std::uint8_t serialPort = 255;  // COM number of the wall's serial-service units; 255 none
  std::string serialSetting;      // their line setting
  std::set<std::uint16_t> openedPorts;  // COM numbers this wall counts as a user of
  std::unique_ptr<CComBase> serialTransport;
  std::unique_ptr<CComBase> serviceTransport;
  // In registration order, the wall's fixed unit order.
  CUBE_WALL_UNITS units;
  // Every operation on the wall's units holds it, so that one unit's object and line serve one caller at a time.
  std::recursive_mutex unitLock;
  // Guards batches; each calling thread touches only its own batch.
  std::mutex batchLock;
  std::map<std::thread::id, std::unique_ptr<CUBE_COMMAND_BATCH>> batches;
  // The screen-protection worker, under the wall's lock; none until one starts. Last, so that it ends before
  // the units it drives go.
  std::unique_ptr<CScreenProtectWorker> protectWorker;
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

struct UNIT_PLACE {
  CUBE_POSITION cell;
  CUBE_WALL_PTR wall;
};

// The entries sorted by name, then row, then column, as the wall keeps them; entries equal in all three
// keep their order.
std::vector<CUBE_ENTRY> SortedCubeEntries(const std::vector<CUBE_ENTRY>& entries);

// The wall table and the unit map under the wall-table lock (re-entrant, so that a caller holding it may
// use every operation).
class CCubeWallTable {
 public:
  std::recursive_mutex& Lock() const { return lock_; }

  CUBE_WALL_PTR Find(std::string_view name) const;
  bool Contains(std::string_view name) const;
  // Visits every wall in name order under the lock.
  void ForEach(const std::function<void(CUBE_WALL&)>& visit) const;

  // Enters the wall under its name; a wall of that name is released first.
  void Register(CUBE_WALL_PTR wall);
  // Releases the wall; false when the name is not registered.
  bool Remove(std::string_view name);
  // Releases every wall.
  void Clear();

  std::optional<UNIT_LOCATION> FindUnit(std::string_view name) const;
  // The unit's cell and the first wall (by name) that holds it, found under one lock without copying the
  // unit's entry; the wall is null when it is not registered. Nullopt for an unknown unit.
  std::optional<UNIT_PLACE> FindUnitPlace(std::string_view name) const;
  // Adds the wall to the unit's wall set, making the entry (with this position and system id) when the unit
  // is new; an existing entry keeps its position and system id.
  void AddUnit(const CUBE_ENTRY& entry, std::int32_t systemId, const std::string& wall);
  void ClearUnits();

 private:
  // The wall leaves the wall set of every unit; units left in no wall leave the map.
  void ReleaseUnitsOf(const std::string& wall);

  // Hashed, so that the look-ups of every unit command cost the same however many walls and units the
  // installation has.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  template <class Value>
  using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

  mutable std::recursive_mutex lock_;
  NameMap<CUBE_WALL_PTR> walls_;
  NameMap<UNIT_LOCATION> units_;
};
