/*
 * Turns switch maps into device commands and adds a result item to the caller's list for each. Two
 * walkers do the looping and create the items; the steps supply the call to make. Unit steps go
 * through the target's SDK and, when the target is offline, report kOk without calling it;
 * processor steps go to the processor manager and have no offline case. Items are appended, so
 * several steps can share one list. The last step sends nothing and only sets a window's split.
 */
#include "wall/wnd_device_steps.h"

#include "core/processor_codes.h"
#include "wall/cube_sdk_dll.h"
#include "wall/inner_window.h"
#include "wall/processor_mgr.h"
#include "wall/unit_port.h"
#include "wall/wall_codes.h"

namespace {

// One command per unit output of the map; oneRefuses marks the items whose code 1 refuses the command.
template <class Command>
void WalkUnitMap(const UnitStepTarget& target, const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items,
                 Command command, bool oneRefuses = false) {
  for (const auto& [device, inputs] : map) {
    for (const auto& [input, outputs] : inputs) {
      for (const std::int32_t output : outputs) {
        // Created before the offline test, so the list gets one item per output whether or not a
        // command goes out.
        SCOPE_ITEM& item = items.emplace_back();
        item.oneRefuses = oneRefuses;
        if (target.offline) {
          item.result = wallcode::kOk;
          continue;
        }
        // The packed output alone yields both cell and port; the map's device key plays no part in
        // addressing the unit.
        const UNIT_PORT port = UNIT_PORT::Unpack(output);
        command(port.Cell(), port.port, LowByte(input), item);
      }
    }
  }
}

template <class Command>
void WalkProcessorMap(const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items, Command command) {
  for (const auto& [processor, inputs] : map) {
    for (const auto& [input, outputs] : inputs) {
      // One item per input, with its outputs sent together: input 3 with outputs 1, 2 and 5 makes
      // one item here, where the unit walk would make three.
      RESULT_ITEM& item = items.emplace_back();
      command(processor, input, outputs, item);
      // Set after the command, so it holds whatever the command wrote into the item.
      item.targettype = kProcessorItemWord;
    }
  }
}

}  // namespace

// Copies the answer only when it says that no plug-in serves the processor and the item still has
// its default result. A result the command wrote itself is kept, and other answers are dropped.
void KeepUnservedAnswer(const RESULT_PAIR& answer, RESULT_ITEM& item) {
  if (answer == kNoProcessorPlugin && item.result == RESULT_PAIR{}) item.result = answer;
}

void SwitchInnerStep(const UnitStepTarget& target, const DEVICE_SWITCH_MAP& map, std::int32_t devHandle,
                     SCOPE_ITEM_LIST& items) {
  WalkUnitMap(target, map, items, [&](CUBE_CELL cell, std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) {
    target.cubeSdk.SwitchInner(target.wallOid, cell, devHandle, port, input, item);
  });
}

void SwitchLoopStep(const UnitStepTarget& target, const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items) {
  // A loop switch whose frame did not go out answers {1, 0x30001}: the next unit of the loop gets nothing.
  WalkUnitMap(
      target, map, items,
      [&](CUBE_CELL cell, std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) {
        target.cubeSdk.SwitchLoop(target.wallOid, cell, port, input, item);
      },
      true);
}

void ReleaseInnerStep(const UnitStepTarget& target, const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items) {
  WalkUnitMap(target, map, items, [&](CUBE_CELL cell, std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) {
    target.cubeSdk.ReleaseInner(target.wallOid, cell, port, input, item);
  });
}

void ReleaseLoopStep(const UnitStepTarget& target, const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items) {
  WalkUnitMap(target, map, items, [&](CUBE_CELL cell, std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) {
    target.cubeSdk.ReleaseLoop(target.wallOid, cell, port, input, item);
  });
}

void LoadChannelParamStep(const UnitStepTarget& target, const UNIT_CHANNEL_MAP& channels, SCOPE_ITEM_LIST& items) {
  for (const auto& [key, entry] : channels) {
    // An entry not marked for sending gets no item, so items cannot be matched to channels by
    // position.
    if (entry.send == 0) continue;
    RESULT_ITEM& item = items.emplace_back();
    if (target.offline) {
      item.result = wallcode::kOk;
      continue;
    }
    // The cell takes y first and x second: key y 1, x 2 gives {1, 2}.
    const CUBE_CELL cell{LowByte(key.y), LowByte(key.x)};
    target.cubeSdk.LoadChannelParam(target.wallOid, cell, LowByte(entry.channel), entry.data, item);
  }
}

void ProcessorChannelStep(IProcessorMgr& processors, const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items) {
  WalkProcessorMap(map, items, [&](const std::string& processor, std::int32_t input, const PROC_PORT_SET& outputs,
                                   RESULT_ITEM& item) {
    // Without this, a processor with no plug-in could leave an item that shows no result at all.
    KeepUnservedAnswer(processors.SwitchChannel(processor, input, outputs, item), item);
  });
}

void ProcessorFlagStep(IProcessorMgr& processors, const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items) {
  WalkProcessorMap(map, items, [&](const std::string& processor, std::int32_t input, const PROC_PORT_SET& outputs,
                                   RESULT_ITEM& item) { processors.SetWndFlag(processor, input, outputs, item); });
}

// One unit is enough to make the window 2 by 2, and nothing here sets the split back.
void QuarterPictureStep(const DEVICE_SWITCH_MAP& map, INNER_LORQ_WINDOW& window) {
  for (const auto& [unit, channels] : map) {
    if (channels.empty()) continue;
    const std::int32_t only = channels.begin()->first;
    // A unit is passed over only when its single input is 241 to 244. Input 241 alone changes
    // nothing; 241 with 242, or 5 alone, sets the split.
    if (channels.size() == 1 && only >= 241 && only <= 244) continue;
    window.splitrows = 2;
    window.splitcols = 2;
  }
}
