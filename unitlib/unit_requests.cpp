/*
 * Fills in result items for units: one function sends a request and records its outcome, the
 * others build items from outcomes that are already known. The reporting functions send nothing
 * and only append to the caller's list, so they can be called after a shared exchange.
 */
#include "unitlib/unit_requests.h"

#include "unitproto/cube_results.h"
#include "unitproto/projector.h"

// Leaves the item's name as it was, so naming the operation is up to the caller.
RESULT_PAIR SendUnitRequest(const CProjector& unit, CComBase& transport, const CUBE_SERIAL_LINE& line,
                            std::span<const std::uint8_t> request, RESULT_ITEM& item) {
  item.target = unit.Name();
  item.targettype = cube_module::kUnitResourceType;
  item.result = transport.Send(line.comNumber, request, line.setting);
  return item.result;
}

RESULT_ITEM MakeUnitItem(std::string_view name, const std::string& unitName, RESULT_PAIR result) {
  RESULT_ITEM item;
  item.name = name;
  item.target = unitName;
  item.targettype = cube_module::kUnitResourceType;
  item.result = result;
  return item;
}

void ReportUnitsFailure(RESULT_PAIR result, std::string_view operation, const std::vector<CProjector*>& units,
                        RESULT_LIST& nested) {
  for (const CProjector* unit : units) nested.push_back(MakeUnitItem(operation, unit->Name(), result));
}

// Walks the units and not the map, so a result whose address belongs to none of the units yields
// no item.
void ReportUnitResults(std::string_view operation, const std::vector<CProjector*>& units,
                       const std::map<std::uint16_t, RESULT_PAIR>& results, RESULT_LIST& nested) {
  for (const CProjector* unit : units) {
    const auto found = results.find(unit->UnitAddress());
    nested.push_back(MakeUnitItem(operation, unit->Name(),
                                  found == results.end() ? CubeResult(cube_code::kItemNotFound) : found->second));
  }
}
