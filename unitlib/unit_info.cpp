/*
 * Turns a setting's key into a parameter code and asks units for it over whichever link they use.
 * Serial units are asked one by one, while the units of a controller-service group share one
 * request. Both ways file answers by cell in the request and append items to the result list, so a
 * whole-wall query can mix them. The cache-first lookup sits on top and asks one named unit for
 * each key it lacks.
 */
#include "unitlib/unit_info.h"

#include <algorithm>

#include "unitlib/cube_library.h"
#include "unitlib/unit_settings.h"
#include "unitlib/wall_factory.h"
#include "unitproto/cube_results.h"
#include "unitproto/cube_text.h"

namespace {

constexpr std::uint32_t kQueryExchangeMs = 10000;
constexpr std::uint16_t kPowerInfoCode = 0x6684;
// Row and column of the cell key when no unit is named or the name has no entry, so that the
// synchronisation answer still has a key to be filed under.
constexpr std::uint8_t kNoCell = 255;

std::uint16_t MapInfoParamCode(std::int32_t paramId) { return paramId == 0 ? kPowerInfoCode : 0; }

std::string CellKey(const CProjector& unit) { return FormatCubePosition(unit.Row(), unit.Column()); }

struct QUERY {
  CUBE_INFO_REQUEST& request;
  std::int32_t paramId;
  std::uint16_t infoCode;
};

// Asks one unit and files its answer under cell. With merge, a further key already listed gains this unit's
// answer instead of a second record.
RESULT_PAIR AskUnit(CUBE_WALL& wall, CUBE_UNIT_SLOT& slot, const QUERY& query, const std::string& cell,
                    RESULT_LIST& results, std::vector<CUBE_INFO_REQUEST>& further, bool merge) {
  CProjector& unit = *slot.unit;
  // The operation name stays empty when the exchange fails; the key is filled in only after a
  // reply was read.
  RESULT_ITEM item = MakeUnitItem({}, unit.Name());
  CUBE_BYTES request;
  CUBE_BYTES reply;
  RESULT_PAIR outcome;
  if (unit.LinkKind() == unit_link::kSerialService) {
    // A serial request is built with no unit address, whereas the controller service needs the
    // address both in the request and in the exchange.
    outcome = unit.QueryCubeInfo(query.paramId, {}, false, request);
    if (outcome.code == 0) {
      const CUBE_SERIAL_LINE line = wall.SerialLine();
      outcome = slot.transport->SendAndReceive(line.comNumber, request, ExpectedReplyCount(unit.Model()), reply,
                                               line.setting, kQueryExchangeMs);
    }
  } else {
    outcome = unit.QueryCubeInfo(query.paramId, {unit.UnitAddress()}, false, request);
    if (outcome.code == 0) {
      outcome = slot.transport->ServiceExchange(wall.systemId, unit.UnitAddress(), request, reply, kQueryExchangeMs);
    }
  }
  if (outcome.code != 0) {
    item.result = outcome;
    results.push_back(std::move(item));
    return outcome;
  }
  RESULT_PAIR status;
  std::string answer;
  CUBE_TEXT_PAIR_LIST volunteered;
  unit.GetCubeInfo(query.infoCode, reply, query.paramId, status, answer, volunteered);
  // A unit that replies with a bad status files no answer, yet the function still returns kCubeOk:
  // that status is found only in the item.
  if (status.code == 0) {
    query.request.answers[cell] = answer;
    for (const auto& [key, value] : volunteered) {
      const auto listed = std::find_if(further.begin(), further.end(),
                                       [&](const CUBE_INFO_REQUEST& record) { return record.key == key; });
      // When two units of a wall volunteer the same key, the second adds its cell to the first
      // one's record, giving one record with two cells.
      if (merge && listed != further.end()) {
        listed->answers[cell] = value;
      } else {
        further.push_back({{{cell, value}}, key});
      }
    }
  }
  item.name = query.request.key;
  item.result = status;
  results.push_back(std::move(item));
  return kCubeOk;
}

// One request to all units of a third-generation group; the answers come back filed by cell.
void AskServiceGroup(CUBE_WALL& wall, const std::vector<CUBE_UNIT_SLOT*>& group, const QUERY& query,
                     RESULT_LIST& results) {
  CUBE_UNIT_LIST addresses;
  for (const CUBE_UNIT_SLOT* slot : group) addresses.push_back(slot->unit->UnitAddress());
  // The group must not be empty. Its first unit builds the request and reads the replies for all,
  // which works because a group shares one transport and one model.
  CProjector& first = *group.front()->unit;
  CUBE_BYTES request;
  RESULT_PAIR outcome = first.QueryCubeInfo(query.paramId, addresses, true, request);
  CUBE_UNIT_REPLY_MAP replies;
  if (outcome.code == 0) outcome = group.front()->transport->ServiceGroupExchange(wall.systemId, request, replies, 0);
  if (outcome.code != 0) {
    // A failed group exchange is reported once per unit, so no unit of the group is missing from
    // the results.
    for (const CUBE_UNIT_SLOT* slot : group) {
      results.push_back(MakeUnitItem(query.request.key, slot->unit->Name(), outcome));
    }
    return;
  }
  // Items before this index come from groups asked earlier and must keep their targets. A target
  // that is no cell position, or whose cell has no name, also stays as it is.
  const std::size_t before = results.size();
  first.QueryStatus(replies, query.paramId, query.infoCode, query.request, results);
  // The unit records name their units by cell; the callers read names.
  for (std::size_t i = before; i < results.size(); ++i) {
    int row = 0;
    int column = 0;
    if (!ParseCubePosition(results[i].target, row, column)) continue;
    std::string name = FindUnitName(wall, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
    if (!name.empty()) results[i].target = std::move(name);
  }
}

}  // namespace

std::uint8_t ExpectedReplyCount(std::string_view model) { return IsLcd08Model(model) ? 0 : 1; }

RESULT_PAIR QueryUnitInfo(CCubeLibrary& library, CUBE_WALL& wall, CUBE_INFO_REQUEST& request,
                          const std::string& unitName, RESULT_LIST& results, std::vector<CUBE_INFO_REQUEST>& further) {
  further.clear();
  // Held across the exchanges too, so a query from another thread on the same wall waits until
  // this one is finished.
  std::lock_guard lock(wall.unitLock);
  const CUBE_ENTRY* entry = unitName.empty() ? nullptr : FindCubeEntry(wall, unitName);
  const std::string namedCell =
      entry ? FormatCubePosition(entry->row, entry->column) : FormatCubePosition(kNoCell, kNoCell);
  const auto code = library.EngineParamMap().find(request.key);
  if (code == library.EngineParamMap().end()) {
    if (request.key != kSynchronizeModeKey) return CubeResult(cube_code::kUnknownKey);
    request.answers[namedCell] = WallSyncCellText(wall);
    return kCubeOk;
  }
  const QUERY query{request, code->second, MapInfoParamCode(code->second)};
  if (!unitName.empty()) {
    CUBE_UNIT_SLOT* slot = FindWallUnitByName(wall, unitName);
    if (!slot) return CubeResult(cube_code::kUnknownUnit);
    return AskUnit(wall, *slot, query, namedCell, results, further, false);
  }
  // Transport, then model text, then the wall's unit order.
  std::map<std::pair<CComBase*, std::string>, std::vector<CUBE_UNIT_SLOT*>> groups;
  for (CUBE_UNIT_SLOT& slot : wall.units) {
    // A unit without a transport is passed over and gets no item.
    if (slot.transport) groups[{slot.transport, slot.unit->Model()}].push_back(&slot);
  }
  for (const auto& [key, group] : groups) {
    const std::int32_t linkKind = group.front()->unit->LinkKind();
    if (linkKind == unit_link::kSerialService) {
      // The returned code is dropped on purpose of the loop going on: one silent unit does not
      // stop the rest, and the wall query ends with kCubeOk even if each unit failed.
      for (CUBE_UNIT_SLOT* slot : group) AskUnit(wall, *slot, query, CellKey(*slot->unit), results, further, true);
    } else if (linkKind == unit_link::kControllerService) {
      AskServiceGroup(wall, group, query, results);
    }
  }
  return kCubeOk;
}

RESULT_PAIR GetUnitInfoValues(CCubeLibrary& library, const CProjector& unit, CUBE_WALL& wall,
                              std::map<std::string, std::string>& keys) {
  for (auto& [key, value] : keys) {
    std::string cached;
    if (unit.GetInfo(key, cached)) {
      value = std::move(cached);
      continue;
    }
    CUBE_INFO_REQUEST request{{}, key};
    RESULT_LIST scratch;
    std::vector<CUBE_INFO_REQUEST> further;
    // Only the asked key is used here; what the unit volunteers besides goes into a list that is
    // thrown away.
    const RESULT_PAIR asked = QueryUnitInfo(library, wall, request, unit.Name(), scratch, further);
    if (asked.code != 0) return asked;
    // Reached when the exchange worked but the unit's status was bad, since AskUnit then files
    // nothing.
    if (request.answers.empty()) return CubeResult(cube_code::kAllFailed);
    value = request.answers.begin()->second;
  }
  return kCubeOk;
}
