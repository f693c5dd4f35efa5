/*
 * Turns settings and synchronise commands into exchanges on a wall's transports. A setting for a
 * named unit is sent to that unit and a non-empty reply is checked; without a name, units are
 * grouped by transport and model and each suitable group gets one broadcast whose reply is not
 * checked. Synchronising groups the chosen units by transport, serves serial units one by one and
 * gathers controller-service units into one frame. Both entry points hold the wall's unitLock
 * throughout, pauses included. The groups hold pointers into wall.units, so that list must not
 * change during a call.
 */
#include "unitlib/unit_settings.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "unitlib/cube_library.h"
#include "unitlib/wall_factory.h"
#include "unitproto/cube_results.h"
#include "unitproto/hestra_frames.h"
#include "unitproto/lcd08_frames.h"
#include "unitproto/zuk3_items.h"

namespace {

constexpr std::uint32_t kSettingExchangeMs = 10000;
constexpr std::int32_t kSubtitleDetailsParam = 1051;
constexpr std::chrono::milliseconds kSubtitleFramePause{100};
constexpr std::int32_t kSyncValue = 3;
constexpr std::int32_t kSyncSecondValue = -1;
constexpr std::uint16_t kSyncItemCode = 0x6C00;
constexpr std::uint32_t kSyncServiceWord = 30000;
constexpr std::int32_t kDefaultSyncDelaySteps = 10;
constexpr const char* kSynchronizeName = "Synchronize";

// Orders by name first, then row, then column. Names compare as text, so "Unit10" comes before
// "Unit2"; this decides which unit is the first of its model group and so carries the broadcast
// and its outcome.
bool CompareUnitByNameAndCell(const CUBE_UNIT_SLOT* a, const CUBE_UNIT_SLOT* b) {
  return std::make_tuple(a->unit->Name(), a->unit->Row(), a->unit->Column()) <
         std::make_tuple(b->unit->Name(), b->unit->Row(), b->unit->Column());
}

// Returns kCubeOk on every path: whether the unit took the setting is told only by its entry in
// outcomes.
RESULT_PAIR SetNamedUnit(CCubeLibrary& library, CUBE_WALL& wall, CUBE_UNIT_SLOT& slot, std::int32_t paramId,
                         const std::string& value, CUBE_UNIT_OUTCOMES& outcomes) {
  CProjector& unit = *slot.unit;
  if (unit.LinkKind() != unit_link::kSerialService) {
    // Not carried to the unit: say so rather than leave the caller thinking it was set.
    outcomes[unit.Name()] = CubeResult(cube_code::kParamNotHandled);
    return kCubeOk;
  }
  CUBE_BYTES request;
  std::uint32_t timeout = kSettingExchangeMs;
  const RESULT_PAIR built = unit.SetCubeParam(paramId, {unit.UnitAddress()}, value, false, request, timeout);
  if (built.code != 0) {
    outcomes[unit.Name()] = built;
    return kCubeOk;
  }
  // These models get 0 instead of 1 in the exchange below.
  const bool silent = IsLcd08Model(unit.Model()) || IsXubModel(library.ModelTable(), unit.Model());
  const CUBE_SERIAL_LINE line = wall.SerialLine();
  CUBE_BYTES reply;
  const RESULT_PAIR exchanged = slot.transport->SendAndReceive(line.comNumber, request, silent ? 0 : 1, reply,
                                                               line.setting, kSettingExchangeMs);
  // An exchange that succeeded without reply bytes is filed as it stands, as a success; CheckReply
  // sees only non-empty replies.
  if (exchanged.code != 0 || reply.empty()) {
    outcomes[unit.Name()] = exchanged;
    return kCubeOk;
  }
  std::uint16_t setCode = 0;
  MapSetParamCode(setCode, paramId);
  // Starts as the exchange's success, so the setting counts as applied unless CheckReply writes
  // something else.
  RESULT_PAIR checked = exchanged;
  unit.CheckReply(setCode, reply, checked);
  outcomes[unit.Name()] = checked;
  return kCubeOk;
}

// One broadcast stands for the whole model group; its outcome is filed under the group's first unit.
void SetModelGroup(CCubeLibrary& library, CUBE_WALL& wall, CUBE_UNIT_SLOT& first, std::int32_t paramId,
                   const std::string& value, CUBE_UNIT_OUTCOMES& outcomes) {
  CUBE_BYTES request;
  std::uint32_t timeout = kSettingExchangeMs;
  // The empty address list and the true flag make this the broadcast form; the named form above
  // passes one address and false.
  const RESULT_PAIR built = first.unit->SetCubeParam(paramId, {}, value, true, request, timeout);
  if (built.code != 0) {
    outcomes[first.unit->Name()] = built;
    return;
  }
  const CUBE_SERIAL_LINE line = wall.SerialLine();
  std::vector<std::span<const std::uint8_t>> sends;
  // The subtitle request is several fixed-size frames in a row, each sent on its own. Bytes after
  // the last full frame are not sent, and a request shorter than one frame sends nothing and files
  // success.
  if (paramId == kSubtitleDetailsParam) {
    constexpr std::size_t kFrame = lcd08_frame::kSubtitleFrameSize;
    for (std::size_t at = 0; at + kFrame <= request.size(); at += kFrame) {
      sends.push_back(std::span(request).subspan(at, kFrame));
    }
  } else {
    sends.push_back(request);
  }
  RESULT_PAIR last = kCubeOk;
  for (const auto bytes : sends) {
    CUBE_BYTES reply;
    last = first.transport->SendAndReceive(line.comNumber, bytes, 0, reply, line.setting, kSettingExchangeMs);
    // The first failing frame ends the sequence, and its result becomes the group's outcome.
    if (last.code != 0) break;
    if (paramId == kSubtitleDetailsParam) library.Pause(kSubtitleFramePause);
  }
  outcomes[first.unit->Name()] = last;
}

// The units of the map grouped by transport, each group in the wall's unit order.
using SLOT_GROUPS = std::vector<std::pair<CComBase*, std::vector<CUBE_UNIT_SLOT*>>>;

// A vector keeps the transports in order of first appearance, which a map keyed by pointer would
// not: units on transports B, A, B give group B with two units, then A with one. Units without a
// transport or absent from the map are left out.
SLOT_GROUPS GroupSynchronised(CUBE_WALL& wall, const CUBE_UNIT_TRANSPORT_MAP& units) {
  SLOT_GROUPS groups;
  for (CUBE_UNIT_SLOT& slot : wall.units) {
    if (!slot.transport || !units.count(slot.unit->UnitAddress())) continue;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == slot.transport; });
    if (group == groups.end()) group = groups.insert(groups.end(), {slot.transport, {}});
    group->second.push_back(&slot);
  }
  return groups;
}

// Files the command under the unit's address behind an item header that carries its size in 16
// bits. Filing the same address again replaces the earlier entry.
void FileSynchronize(CProjector& unit, bool allUnits, CUBE_ITEM_MAP& filed) {
  std::uint8_t packets = 0;
  CUBE_BYTES command;
  unit.SetSynchronize(unit.UnitAddress(), kSyncValue, kSyncSecondValue, allUnits, packets, command);
  CUBE_BYTES entry;
  AppendZuk3ItemHeader(entry, kSyncItemCode, static_cast<std::uint16_t>(command.size()));
  AppendBytes(entry, command);
  filed[unit.UnitAddress()] = std::move(entry);
}

}  // namespace

RESULT_PAIR SetUnitParam(CCubeLibrary& library, CUBE_WALL& wall, const std::string& unitName, std::string_view key,
                         const std::string& value, CUBE_UNIT_OUTCOMES& outcomes) {
  std::lock_guard lock(wall.unitLock);
  const auto code = library.EngineParamMap().find(std::string(key));
  // The synchronisation key is tried only when the parameter map lacks the key. It changes the
  // wall and sends nothing here; its result is filed under the given name, even an empty one, and
  // is also returned.
  if (code == library.EngineParamMap().end()) {
    if (key != kSynchronizeModeKey) return CubeResult(cube_code::kUnknownKey);
    const RESULT_PAIR set = SetWallSyncCell(value, wall);
    outcomes[unitName] = set;
    return set;
  }
  const std::int32_t paramId = code->second;
  if (!unitName.empty()) {
    CUBE_UNIT_SLOT* slot = FindWallUnitByName(wall, unitName);
    if (!slot) return CubeResult(cube_code::kUnknownUnit);
    return SetNamedUnit(library, wall, *slot, paramId, value, outcomes);
  }
  std::map<CComBase*, std::vector<CUBE_UNIT_SLOT*>> byTransport;
  for (CUBE_UNIT_SLOT& slot : wall.units) {
    if (slot.transport) byTransport[slot.transport].push_back(&slot);
  }
  for (auto& [transport, units] : byTransport) {
    // Sorting must come before the split by model, because each model group keeps this order and
    // its front unit is the one used.
    std::stable_sort(units.begin(), units.end(), CompareUnitByNameAndCell);
    std::map<std::string, std::vector<CUBE_UNIT_SLOT*>> byModel;
    for (CUBE_UNIT_SLOT* slot : units) byModel[slot->unit->Model()].push_back(slot);
    for (auto& [model, group] : byModel) {
      CUBE_UNIT_SLOT& first = *group.front();
      // Only the front unit's link kind is looked at. A skipped group leaves no entry in outcomes,
      // so a caller cannot take a missing name for a success.
      if (first.unit->LinkKind() != unit_link::kSerialService || !IsLcd08Model(model)) continue;
      SetModelGroup(library, wall, first, paramId, value, outcomes);
    }
  }
  return kCubeOk;
}

RESULT_PAIR WallSynchronize(CCubeLibrary& library, RESULT_LIST& results, CUBE_WALL& wall,
                            const CUBE_UNIT_TRANSPORT_MAP& units) {
  std::lock_guard lock(wall.unitLock);
  const CUBE_SERIAL_LINE line = wall.SerialLine();
  for (auto& [transport, group] : GroupSynchronised(wall, units)) {
    CUBE_ITEM_MAP filed;
    std::vector<CProjector*> reported;
    CProjector* target = nullptr;
    for (CUBE_UNIT_SLOT* slot : group) {
      CProjector& unit = *slot->unit;
      if (unit.LinkKind() == unit_link::kSerialService) {
        // Other serial units are passed over without an item.
        if (!IsQebLcdModel(library.ModelTable(), unit.Model())) continue;
        std::uint8_t packets = 0;
        CUBE_BYTES request;
        CUBE_BYTES reply;
        unit.SetSynchronize(unit.UnitAddress(), kSyncValue, kSyncSecondValue, true, packets, request);
        const RESULT_PAIR sent =
            transport->SendAndReceive(line.comNumber, request, 0, reply, line.setting, kSettingExchangeMs);
        // The pause follows a failed exchange too. With the default of 10 steps of 100 ms it lasts
        // one second.
        library.Pause(library.Settings().StepPause(setting_key::kSysDelayAfterOpenWnd, kDefaultSyncDelaySteps));
        // On the serial line only failures produce an item; a success leaves no trace in results.
        if (sent.code != 0) results.push_back(MakeUnitItem(kSynchronizeName, unit.Name(), sent));
        continue;
      }
      if (unit.LinkKind() != unit_link::kControllerService) continue;
      // With a valid cell, one command with the all-units flag is filed and the loop ends. If a
      // unit stands at the cell, it alone is reported; if not, the current unit takes the command
      // and the whole group is reported.
      if (!wall.syncCellInvalid) {
        CUBE_UNIT_SLOT* cell = FindWallUnit(wall, {wall.syncRow, wall.syncColumn});
        if (cell) {
          target = cell->unit.get();
          reported = {target};
        } else {
          target = &unit;
          reported.clear();
          for (CUBE_UNIT_SLOT* member : group) reported.push_back(member->unit.get());
        }
        FileSynchronize(*target, true, filed);
        break;
      }
      // Without a valid cell each unit files its own command. The target ends up as the last of
      // them and serves only to parse the shared reply.
      target = &unit;
      reported.push_back(&unit);
      FileSynchronize(unit, false, filed);
    }
    // A group of serial units alone has nothing to frame. Past this point target is set, since
    // each filing above assigns it first.
    if (filed.empty()) continue;
    CUBE_BYTES frame;
    BuildHestraParamFrame(frame, wall.systemId, kSyncServiceWord, filed);
    CUBE_UNIT_REPLY_MAP replies;
    const RESULT_PAIR exchanged = transport->ServiceGroupExchange(wall.systemId, frame, replies, 0);
    // Returning here leaves the groups of later transports without their command.
    if (exchanged.code != 0) {
      ReportUnitsFailure(exchanged, kSynchronizeName, reported, results);
      return exchanged;
    }
    CUBE_UNIT_RESULT_MAP parsed;
    if (!target->ParseCommandReply(replies, parsed)) {
      ReportUnitsFailure(CubeResult(cube_code::kProtocolFailed), kSynchronizeName, reported, results);
      return CubeResult(cube_code::kProtocolFailed);
    }
    ReportUnitResults(kSynchronizeName, reported, parsed, results);
  }
  return kCubeOk;
}
