/*
 * Carries input switches, releases, window-image operations and loop configuration to a wall's
 * units. A typical call takes the wall's unitLock, finds the slot at the cell, lets the protocol
 * object build the request, then queues it or sends it over the slot's transport. An empty request
 * means there is nothing to send and counts as success. Loop inputs recorded here are read later,
 * when a window is positioned, to find the real input behind them.
 */
#include "unitlib/wall_switching.h"

#include <algorithm>
#include <vector>

#include "unitlib/cube_library.h"
#include "unitlib/unit_settings.h"
#include "unitlib/wall_batch.h"
#include "unitlib/wall_factory.h"
#include "unitproto/cube_results.h"
#include "unitproto/hestra_frames.h"
#include "unitproto/zuk3_items.h"

namespace {

constexpr RESULT_PAIR kNoUnitThere = CubeResult(cube_code::kUnknownUnit);
constexpr std::uint32_t kSwitchExchangeMs = 10000;
constexpr std::uint32_t kImageServiceWord = 30000;
constexpr std::uint16_t kAddressRowStride = 100;

// Both tests are needed, since IsQebLcdModel answers false for the 08LCD models.
bool UsesLcdChannelTable(const CCubeLibrary& library, const CProjector& unit) {
  return IsQebLcdModel(library.ModelTable(), unit.Model()) || IsLcd08Model(unit.Model());
}

// The outcome of one serial exchange checked by the unit: the exchange's failure, else the reply check's.
RESULT_PAIR ExchangeAndCheck(CProjector& unit, CComBase& transport, const CUBE_SERIAL_LINE& line,
                             const CUBE_BYTES& request, RESULT_PAIR checkStart) {
  CUBE_BYTES reply;
  const RESULT_PAIR exchanged =
      transport.SendAndReceive(line.comNumber, request, 1, reply, line.setting, kSwitchExchangeMs);
  // Without a completed exchange there is no reply to check, so the transport's failure is passed
  // on unchanged.
  if (exchanged.code != 0) return exchanged;
  RESULT_PAIR checked = checkStart;
  unit.CheckReply(0xFFFF, reply, checked);
  return checked;
}

}  // namespace

// With the LCD table, 242 gives 9 + 16 * 2 = 41 and 4 stays 4; with the other table, 4 gives 0 and
// 242 stays 242.
std::int32_t SerialChannelOfKind(bool lcdTable, std::int32_t inputKind) {
  if (lcdTable) {
    if (inputKind >= 240 && inputKind <= 244) return 9 + 16 * (inputKind - 240);
    return inputKind;
  }
  if (inputKind == 4) return 0;
  if (inputKind == 5) return 1;
  return inputKind;
}

RESULT_PAIR WallSwitchInner(CCubeLibrary& library, CUBE_POSITION position, CUBE_WALL& wall, std::int32_t source,
                            std::int32_t window, std::int32_t inputKind, RESULT_ITEM& item) {
  // Held through the exchange, because the slot is a pointer into the wall's unit list. Other
  // commands on this wall wait until the reply has been handled.
  std::lock_guard lock(wall.unitLock);
  CUBE_UNIT_SLOT* slot = FindWallUnit(wall, position);
  if (!slot) return kNoUnitThere;
  CProjector& unit = *slot->unit;
  // Filled in before the early returns, so that a unit that is not switched is still named in the
  // result.
  item.target = unit.Name();
  item.targettype = cube_module::kUnitResourceType;
  if (unit.LinkKind() != unit_link::kSerialService) return kCubeOk;
  const std::int32_t channel = SerialChannelOfKind(UsesLcdChannelTable(library, unit), inputKind);
  std::uint8_t packets = 0;
  CUBE_BYTES request;
  unit.SwitchInner(unit.UnitAddress(), source, window, channel, false, packets, request);
  if (request.empty()) return kCubeOk;
  // The request is moved into the command, so the direct path below must send command.request, not
  // request. The command also holds a pointer to the caller's item, which has to stay alive as
  // long as the command is queued.
  CUBE_QUEUED_COMMAND command{&unit, slot->transport, packets, std::move(request), &item, 1, 0xFFFF};
  // Once queued, success means only that the batch took the command, not that the unit has
  // switched.
  if (QueueWallCommand(wall, CUBE_BATCH_KIND::kSwitchInner, command)) return kCubeOk;
  return ExchangeAndCheck(unit, *slot->transport, wall.SerialLine(), command.request, kCubeOk);
}

RESULT_PAIR WallSwitchLoop(CCubeLibrary& library, CUBE_POSITION position, CUBE_WALL& wall, std::int32_t windowId,
                           std::int32_t source, RESULT_ITEM& item) {
  std::lock_guard lock(wall.unitLock);
  item.name = "SwitchLoop";
  item.targettype = cube_module::kUnitResourceType;
  CUBE_UNIT_SLOT* slot = FindWallUnit(wall, position);
  if (!slot) return kNoUnitThere;
  CProjector& unit = *slot->unit;
  item.target = unit.Name();
  // Id 0x83 has the bit and is only recorded; a second switch of the same id replaces the earlier
  // source.
  if (windowId & kLoopInputBit) {
    unit.LoopInputs().insert_or_assign(windowId, source);
    return kCubeOk;
  }
  std::uint8_t packets = 0;
  std::uint16_t messageCode = 0;
  CUBE_BYTES request;
  unit.SwitchLoop(unit.UnitAddress(), windowId, source, packets, request, messageCode);
  if (request.empty() || unit.LinkKind() != unit_link::kSerialService) return kCubeOk;
  // Reached only when a serial request will really be sent. The lock is held during the pause, so
  // no other holder of it can slip a command in between.
  library.Pause(kLoopSwitchPause);
  const CUBE_SERIAL_LINE line = wall.SerialLine();
  // No reply is read here. The transport's own error code is replaced by the general
  // partial-failure code.
  if (slot->transport->Send(line.comNumber, request, line.setting).code != 0) {
    return CubeResult(cube_code::kSomeFailed);
  }
  return kCubeOk;
}

RESULT_PAIR WallReleaseInner(std::int32_t windowId, CUBE_WALL& wall, CUBE_POSITION position) {
  std::lock_guard lock(wall.unitLock);
  CUBE_UNIT_SLOT* slot = FindWallUnit(wall, position);
  if (!slot) return kNoUnitThere;
  if (slot->unit->LinkKind() == unit_link::kSerialService && IsLcd08Model(slot->unit->Model())) {
    slot->unit->InputKinds().erase(windowId);
  }
  return kCubeOk;
}

RESULT_PAIR WallReleaseLoop(std::int32_t windowId, CUBE_WALL& wall, CUBE_POSITION position) {
  std::lock_guard lock(wall.unitLock);
  CUBE_UNIT_SLOT* slot = FindWallUnit(wall, position);
  if (!slot) return kNoUnitThere;
  // Ids without the bit are never recorded by WallSwitchLoop, so there is nothing to remove for
  // them. Erasing an absent id does nothing.
  if (windowId & kLoopInputBit) slot->unit->LoopInputs().erase(windowId);
  return kCubeOk;
}

RESULT_PAIR WallWinImageOperate(CCubeLibrary& library, RESULT_ITEM& item, CUBE_WALL& wall, std::int32_t windowId,
                                const CUBE_POSITION_LIST& positions, const std::string& operation) {
  // Decided before the parameter look-up, so these two succeed whether or not the map knows them.
  if (operation == "WinLock" || operation == "WinUnock") return kCubeOk;
  const auto code = library.EngineParamMap().find(operation);
  if (code == library.EngineParamMap().end()) return CubeResult(cube_code::kUnknownKey);
  std::lock_guard lock(wall.unitLock);
  std::vector<std::pair<CComBase*, std::vector<CProjector*>>> groups;
  // One frame goes out per transport, so the units are first grouped by it. A position listed
  // twice adds its unit twice, but in the frame the second entry replaces the first, as items are
  // keyed by address.
  for (CUBE_UNIT_SLOT& slot : wall.units) {
    for (const CUBE_POSITION& position : positions) {
      if (position.row != slot.unit->Row() || position.column != slot.unit->Column()) continue;
      auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == slot.transport; });
      if (group == groups.end()) group = groups.insert(groups.end(), {slot.transport, {}});
      group->second.push_back(slot.unit.get());
    }
  }
  CUBE_UNIT_TRANSPORT_MAP succeeded;
  for (auto& [transport, units] : groups) {
    CUBE_ITEM_MAP items;
    for (CProjector* unit : units) {
      if (unit->LinkKind() != unit_link::kControllerService) continue;
      std::uint8_t packets = 0;
      std::uint16_t itemCode = 0;
      CUBE_BYTES request;
      unit->BuildWndImageRequest(unit->UnitAddress(), windowId, code->second, packets, request, itemCode);
      CUBE_QUEUED_COMMAND command{unit, transport, packets, std::move(request), &item, 1, itemCode};
      // A queued unit adds nothing to items; if the whole group was queued, the empty map skips
      // the exchange below.
      if (QueueWallCommand(wall, CUBE_BATCH_KIND::kWinImageStop, command)) continue;
      CUBE_BYTES entry;
      // Each unit's entry is a header with the item code and request length, followed by the
      // request itself.
      AppendZuk3ItemHeader(entry, itemCode, static_cast<std::uint16_t>(command.request.size()));
      AppendBytes(entry, command.request);
      items[unit->UnitAddress()] = std::move(entry);
    }
    if (items.empty()) continue;
    CUBE_BYTES frame;
    BuildHestraParamFrame(frame, wall.systemId, kImageServiceWord, items);
    CUBE_UNIT_REPLY_MAP replies;
    const RESULT_PAIR exchanged = transport->ServiceGroupExchange(wall.systemId, frame, replies, 0);
    // A failed exchange ends the whole operation: later groups are not sent, and units that
    // succeeded in earlier groups are not synchronised.
    if (exchanged.code != 0) {
      ReportUnitsFailure(exchanged, operation, units, item.children);
      return exchanged;
    }
    CUBE_UNIT_RESULT_MAP results;
    if (!units.back()->ParseCommandReply(replies, results)) {
      ReportUnitsFailure(CubeResult(cube_code::kProtocolFailed), operation, units, item.children);
      return CubeResult(cube_code::kProtocolFailed);
    }
    for (const auto& [address, result] : results) {
      // Reverses the address made by BuildServiceUnit: 312 / 100 is row 3 and 312 % 100 is column
      // 12.
      const std::string name = FindUnitName(wall, static_cast<std::uint8_t>(address / kAddressRowStride),
                                            static_cast<std::uint8_t>(address % kAddressRowStride));
      item.children.push_back(MakeUnitItem(operation, name, result));
      if (result.code == 0) succeeded[address] = transport;
    }
  }
  // Also empty when every request was queued; there is then nothing to synchronise yet.
  if (succeeded.empty()) return kCubeOk;
  return WallSynchronize(library, item.children, wall, succeeded);
}

RESULT_PAIR WallSetQEBLoopConfiguration(CCubeLibrary& library, CUBE_WALL& wall, const CUBE_LOOP_CONFIG& config,
                                        RESULT_LIST& nested) {
  if (config.empty()) return CubeResult(cube_code::kNothingReported);
  std::lock_guard lock(wall.unitLock);
  int failed = 0;
  int other = 0;
  for (const auto& [position, value] : config) {
    RESULT_ITEM item = MakeUnitItem("SetQEBLoopConfiguration", FindUnitName(wall, position.row, position.column));
    CUBE_UNIT_SLOT* slot = FindWallUnit(wall, position);
    if (!slot) {
      item.result = kNoUnitThere;
      nested.push_back(item);
      ++failed;
      continue;
    }
    // Such a unit counts towards the tally but gets no item in nested.
    if (!IsQebLcdModel(library.ModelTable(), slot->unit->Model())) {
      ++other;
      continue;
    }
    CUBE_BYTES request;
    slot->unit->SetLoopConfiguration(value, request);
    // A unit that could not be reached has not taken its configuration: it is reported and counted as failed.
    item.result = ExchangeAndCheck(*slot->unit, *slot->transport, wall.SerialLine(), request, kCubeOk);
    nested.push_back(item);
    item.result.code == 0 ? ++other : ++failed;
  }
  // With one LCD unit done, one unit of another type and one cell without a unit, failed is 1 and
  // other is 2, which gives kSomeFailed. The empty cell alone would give kAllFailed.
  if (failed > 0) return CubeResult(other > 0 ? cube_code::kSomeFailed : cube_code::kAllFailed);
  return kCubeOk;
}
