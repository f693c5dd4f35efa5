/*
 * Works out which unit records a wall needs and stores the difference from those it has.
 * PlanWallUnits matches cells to stored units by identifier and sorts the outcome into the lists
 * of a plan, which StoreWallPlan turns into one set of changes. The identifier contains the port,
 * so a new port matches no stored unit: every cell gets a new record and the old ones become
 * leftovers. The same identifiers, read backwards, reveal which wall occupies a port.
 */
#include "gui/dialogs/wall_units.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <set>

#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "gui/device_record_copy.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kUnitOidPrefix = "ZEMB.COM";

// Brings the unit up to date; true when anything but its name changed.
bool UpdateUnit(CUBE_RESOURCE& unit, int row, int column, const WALL_RESOURCE& wall, const std::string& link,
                const WALL_UNIT_MODEL& model) {
  bool changed = false;
  auto set = [&changed](auto& field, const auto& value) {
    if (field != value) {
      field = value;
      changed = true;
    }
  };
  // A difference in letter case alone is written to the record but does not count as a change, so
  // it does not cause the unit to be stored.
  auto setText = [&changed](std::string& field, const std::string& value) {
    if (!platform::EqualsNoCase(field, value)) changed = true;
    field = value;
  };
  set(unit.type, restype::kUnit);
  setText(unit.ctrlstring, link);
  if (unit.index.x != column || unit.index.y != row) {
    // The grid point is x first, so the column comes before the row, the reverse of the parameter
    // order used here.
    unit.index = GRID_POINT{column, row};
    changed = true;
  }
  setText(unit.model, model.name);
  set(unit.row, wall.row);
  set(unit.column, wall.column);
  set(unit.unitwidth, model.width);
  set(unit.unitheight, model.height);
  unit.name = WallUnitName(row, column);
  return changed;
}

}  // namespace

std::string WallUnitOid(std::string_view port, int row, int column) {
  char cell[32];
  // The precision pads to at least two digits. Two ints of up to 11 characters, two separators and
  // the terminator make 25, so the buffer holds any values.
  std::snprintf(cell, sizeof cell, "_%.2dx%.2d", row, column);
  return "ZEMB." + std::string(port) + cell;
}

std::string WallUnitName(int row, int column) {
  char name[32];
  std::snprintf(name, sizeof name, "%.2d x %.2d", row + 1, column + 1);
  return name;
}

WALL_UNIT_PLAN PlanWallUnits(WALL_RESOURCE& wall, const LORQ_RESOURCE_LIST& present, std::string_view port,
                             const std::string& link, const WALL_UNIT_MODEL& model) {
  std::map<std::string, std::shared_ptr<CUBE_RESOURCE>> stored;
  for (const LORQ_RESOURCE_PTR& record : present) {
    // If an identifier occurs twice, emplace keeps the first record.
    if (auto unit = RecordCast<CUBE_RESOURCE>(record)) stored.emplace(unit->oid, unit);
  }
  WALL_UNIT_PLAN plan;
  wall.lsp.clear();
  for (int row = 0; row < wall.row; ++row) {
    for (int column = 0; column < wall.column; ++column) {
      const std::string oid = WallUnitOid(port, row, column);
      wall.lsp.push_back(WALL_LSP_ITEM{oid, GRID_POINT{column, row}});
      std::shared_ptr<CUBE_RESOURCE> unit;
      LORQ_RESOURCE_PTR before;
      if (auto found = stored.find(oid); found != stored.end()) {
        unit = found->second;
        // The copy must be taken before UpdateUnit overwrites the record, as plan.previous has to
        // show the stored values.
        before = CopyDeviceRecord(unit);
        // Units taken by a cell leave the map, so whatever remains after the loops is no longer on
        // the wall.
        stored.erase(found);
      } else {
        unit = std::make_shared<CUBE_RESOURCE>();
        unit->oid = oid;
      }
      plan.units.push_back(unit);
      // UpdateUnit has to stand on the left: it also fills in new units, and with the operands
      // swapped the short circuit would skip it for them.
      if (UpdateUnit(*unit, row, column, wall, link, model) || !before) {
        plan.changed.push_back(unit);
        if (before) plan.previous.push_back(before);
      }
    }
  }
  for (auto& [oid, unit] : stored) plan.leftovers.push_back(unit);
  wall.unitwidth = model.width;
  wall.unitheight = model.height;
  wall.wallwidth = model.width * wall.column;  // at most 65535 x 99: no overflow
  wall.wallheight = model.height * wall.row;
  return plan;
}

LORQ_RESOURCE_LIST UnitsMadeAnew(const WALL_UNIT_PLAN& plan, const WALL_RESOURCE& wall) {
  LORQ_RESOURCE_LIST replaced;
  for (const LORQ_RESOURCE_PTR& record : plan.leftovers) {
    const auto* unit = RecordCast<CUBE_RESOURCE>(record.get());
    // Separates replaced cells from removed ones. Going from 3 x 4 on COM3 to 2 x 4 on COM4 leaves
    // 12 leftovers; the 8 in rows 0 and 1 are returned, the 4 in row 2 are not.
    if (unit && unit->index.x >= 0 && unit->index.x < wall.column && unit->index.y >= 0 && unit->index.y < wall.row) {
      replaced.push_back(record);
    }
  }
  return replaced;
}

LORQ_RESOURCE_LIST UnitsTheDefaultReplaces(const WALL_UNIT_PLAN& plan, const WALL_RESOURCE& wall) {
  LORQ_RESOURCE_LIST replaced = plan.units;
  const LORQ_RESOURCE_LIST anew = UnitsMadeAnew(plan, wall);
  // No unit appears twice, because a stored unit is either taken by a cell or left over.
  replaced.insert(replaced.end(), anew.begin(), anew.end());
  return replaced;
}

int WallUnitPortNumber(std::string_view unitOid) {
  // The size test also demands at least one character after the prefix.
  if (unitOid.size() <= kUnitOidPrefix.size() || !platform::EqualsNoCase(unitOid.substr(0, kUnitOidPrefix.size()), kUnitOidPrefix)) {
    return 0;
  }
  unitOid.remove_prefix(kUnitOidPrefix.size());
  int number = 0;
  // Reads digits up to the first other character, here the underscore. The number is compared as a
  // whole, so COM1 does not match a unit on COM12.
  const auto [end, error] = std::from_chars(unitOid.data(), unitOid.data() + unitOid.size(), number);
  return error == std::errc() ? number : 0;
}

std::string WallUsingPort(const LORQ_RESOURCE_LIST& walls, const std::string& wallOid, int comNumber) {
  for (const LORQ_RESOURCE_PTR& record : walls) {
    const auto other = RecordCast<WALL_RESOURCE>(record);
    if (!other || other->oid == wallOid) continue;
    for (const WALL_LSP_ITEM& item : other->lsp) {
      if (WallUnitPortNumber(item.oid) == comNumber) return other->name;
    }
  }
  return std::string();
}

WALL_STORE_RESULT StoreWallPlan(IResourceEditor& editor, const std::shared_ptr<WALL_RESOURCE>& wall, bool isNew,
                                const WALL_UNIT_PLAN& plan) {
  std::set<std::string> existed;
  // Changed units with a previous record are modified; the rest are added.
  for (const LORQ_RESOURCE_PTR& unit : plan.previous) existed.insert(unit->oid);
  LORQ_RESOURCE_LIST created, modified;
  for (const LORQ_RESOURCE_PTR& unit : plan.changed) (existed.count(unit->oid) ? modified : created).push_back(unit);
  // Announced in this order too: the units, then the wall that rebuilds its engine, then the units gone.
  RESOURCE_CHANGE_LIST changes;
  if (!created.empty()) changes.push_back({ResourceChange::kAdd, GetTypeRootIdName(restype::kUnit), created});
  if (!modified.empty()) changes.push_back({ResourceChange::kModify, "", modified});
  if (isNew) {
    changes.push_back({ResourceChange::kAdd, GetTypeRootIdName(restype::kWall), {wall}});
  } else {
    changes.push_back({ResourceChange::kModify, "", {wall}});
  }
  if (!plan.leftovers.empty()) changes.push_back({ResourceChange::kDelete, "", plan.leftovers});
  RESOURCE_OPRESULT_LIST results;
  const RESULT_PAIR stored = editor.StoreChanges(changes, results);
  if (stored.code == 0) return WALL_STORE_RESULT::kStored;
  // The record that failed is the last to carry the failure: those after it were not written.
  for (auto it = results.rbegin(); it != results.rend(); ++it) {
    // Only entries with the overall failure code are of interest; others are passed over.
    if (it->result != stored) continue;
    return it->resource && it->resource->oid == wall->oid ? WALL_STORE_RESULT::kWallFailed
                                                          : WALL_STORE_RESULT::kUnitsFailed;
  }
  // Reached when no entry carries the failure, which is then reported as one of the units.
  return WALL_STORE_RESULT::kUnitsFailed;
}
