#pragma once
// The display units of a wall as the wall configuration makes them: one unit per cell, its identifier
// made of the serial port and the cell, and the store changes that bring the stored units and the wall
// there, all or nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/device_records.h"
#include "core/wall_records.h"
#include "gui/channel_services.h"

// Rows and columns a wall may have: the two digits of the units' identifiers and names.
inline constexpr std::uint32_t kMaxWallRows = 99;
inline constexpr std::uint32_t kMaxWallColumns = 99;

struct WALL_UNIT_MODEL {
  std::string name;
  std::int32_t width = 0;  // pixels of one unit
  std::int32_t height = 0;
};

// "ZEMB.<port>_<row>x<column>", row and column from 0 in two digits ("ZEMB.COM3_00x01").
std::string WallUnitOid(std::string_view port, int row, int column);
// "<row> x <column>", from 1 in two digits ("01 x 02").
std::string WallUnitName(int row, int column);

struct WALL_UNIT_PLAN {
  LORQ_RESOURCE_LIST units;      // every unit of the wall, row by row (CUBE_RESOURCE)
  LORQ_RESOURCE_LIST changed;    // units that are new or differ from their stored record
  LORQ_RESOURCE_LIST previous;   // the stored records of the changed units that existed
  LORQ_RESOURCE_LIST leftovers;  // stored units of the wall that are no longer on it
};

// Rebuilds the wall's unit list for its rows and columns and plans the units from the present stored
// ones (the records the wall's list named). The wall's sizes are set from the model.
WALL_UNIT_PLAN PlanWallUnits(WALL_RESOURCE& wall, const LORQ_RESOURCE_LIST& present, std::string_view port,
                             const std::string& link, const WALL_UNIT_MODEL& model);

// The stored units that leave the wall while their cell stays, which a unit of another identifier takes the
// place of (a port change makes the units anew), their cabling going with them. Units of cells the wall no
// longer has are not among them.
LORQ_RESOURCE_LIST UnitsMadeAnew(const WALL_UNIT_PLAN& plan, const WALL_RESOURCE& wall);
// The units whose inputs the default configuration gives new sources: every unit of the wall, and those made
// anew.
LORQ_RESOURCE_LIST UnitsTheDefaultReplaces(const WALL_UNIT_PLAN& plan, const WALL_RESOURCE& wall);

// The port number of a wall configuration's unit identifier ("ZEMB.COM3_00x01" gives 3); 0 for another.
int WallUnitPortNumber(std::string_view unitOid);
// Another wall whose units are reached through that port: its name; empty when there is none.
std::string WallUsingPort(const LORQ_RESOURCE_LIST& walls, const std::string& wallOid, int comNumber);

enum class WALL_STORE_RESULT { kStored, kUnitsFailed, kWallFailed };
// Stores the changed units, the wall (added when new) and the deletion of the leftover units in one
// transaction, so that the store holds the old configuration or the new one, never a part of each; the
// engines hear of it once it is committed. Which record failed says which of the two failures it is.
WALL_STORE_RESULT StoreWallPlan(IResourceEditor& editor, const std::shared_ptr<WALL_RESOURCE>& wall, bool isNew,
                                const WALL_UNIT_PLAN& plan);
