#pragma once
// The per-window device steps: each walks one of a scope's switch maps (or its unit channels) and issues one
// command per entry to the display-unit library or the processor manager, appending one result item per
// command to the window's device results. A failing command only marks its item; a step never stops early.
#include <cstdint>
#include <string>

#include "wall/wnd_scope.h"

class ICubeSDKDll;
class IProcessorMgr;
struct INNER_LORQ_WINDOW;

// What the library steps need: the library, the wall's OID, and whether offline-debug is on (the step then
// issues nothing and marks each item {0, 0x10001}).
struct UnitStepTarget {
  ICubeSDKDll& cubeSdk;
  const std::string& wallOid;
  bool offline;
};

// A processor that no plug-in serves answers {0x1001, 0x10001} without writing the item. Every step that
// needs the processor to show a window (its channels, its window, its collecting input) keeps that answer in
// the item, so that the window does not count as opened with nothing shown.
void KeepUnservedAnswer(const RESULT_PAIR& answer, RESULT_ITEM& item);

// The status word the processor steps give their items.
inline constexpr std::int32_t kProcessorItemWord = 0x1001;

void SwitchInnerStep(const UnitStepTarget& target, const DEVICE_SWITCH_MAP& map, std::int32_t devHandle,
                     SCOPE_ITEM_LIST& items);
// A loop switch whose send failed fails the window.
void SwitchLoopStep(const UnitStepTarget& target, const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items);
void ReleaseInnerStep(const UnitStepTarget& target, const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items);
void ReleaseLoopStep(const UnitStepTarget& target, const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items);
// The entries whose send count is not 0.
void LoadChannelParamStep(const UnitStepTarget& target, const UNIT_CHANNEL_MAP& channels, SCOPE_ITEM_LIST& items);
// One command per processor and input, with the input's output set; an unserved processor's answer is kept.
void ProcessorChannelStep(IProcessorMgr& processors, const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items);
void ProcessorFlagStep(IProcessorMgr& processors, const DEVICE_SWITCH_MAP& map, SCOPE_ITEM_LIST& items);
// A unit showing more than one window channel, or one that is not a quarter picture (241 to 244), splits
// the window 2 x 2. Sends nothing.
void QuarterPictureStep(const DEVICE_SWITCH_MAP& map, INNER_LORQ_WINDOW& window);
