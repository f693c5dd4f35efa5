// The processor manager's per-processor operations: windows, channels, window images and states.
#include "core/string_utils.h"
#include "core/vocabularies.h"
#include "devctrl/processor_mgr.h"
#include "platform/text.h"

namespace {

constexpr const char* kUserMsgTag = "SVR.NoUserDefinedMsg";
constexpr const char* kWindowFeatures = "Window";
// This text does two jobs: ShowAllWin sends it as the first text of its pair, and GetShowAllWin
// looks for it among the plug-in's features. A change here affects both.
constexpr const char* kShowAllWin = "ShowAllWin";
constexpr const char* kWinImageStop = "WinImageStop";
// Used as a key in two places: the params of GetChannelCounts and the pairs of WinImageStop.
constexpr const char* kCollectChannel = "CollectChannel";
constexpr const char* kChannelCounts = "ChannelCounts";
constexpr std::int32_t kActiveStyleBit = 0x20;
constexpr std::int32_t kWndStateOfSetWndsState = 3;

// GetChannelCounts gives these two answers without asking a plug-in. A plug-in may report the same
// numbers, so a caller can't tell the cases apart by the value alone.
constexpr std::int32_t kUnboundChannelCounts = 1;
constexpr std::int32_t kOfflineChannelCounts = 2;

// Turns a size into right and bottom edges: {10, 20, 300, 200} becomes {10, 20, 310, 220}. The
// sums must fit in 32 bits.
PRO_RECT ToProRect(const WND_RECT& rect) {
  return {rect.left, rect.top, rect.left + rect.width, rect.top + rect.height};
}

}  // namespace

// On true, bound holds a plug-in and a loaded module, and the caller must keep it alive until its
// entry returns, since the copy of the module pointer is what prevents unloading. The caller still
// has to check the entry itself for null.
bool CProcessorMgr::Reach(const std::string& name, RESULT_ITEM& item, Bound& bound, RESULT_PAIR& answer) {
  bound = Lookup(name);
  // Preset for both failing cases, an unbound name and a module that is not loaded; only the
  // offline branch replaces it.
  answer = kNoProcessorPlugin;
  if (!bound.plugin) return false;
  // Comes before the module check, so a bound name succeeds offline even when its module is not
  // loaded.
  if (Offline()) {
    item.result = kProcessorDone;
    answer = kProcessorDone;
    return false;
  }
  return bound.module != nullptr;
}

// Picks the table entry through a member pointer and passes args on in the entry's own order, so
// each caller below must list them as the SDK table does. The item appears twice in a call: once
// for Reach, which writes it offline, and once among args for the plug-in. A null entry answers
// kNoProcessorPlugin and leaves the item alone.
template <typename Entry, typename... Args>
RESULT_PAIR CProcessorMgr::CallEntry(const std::string& name, RESULT_ITEM& item, Entry PROCESSOR_SDK_FUNCS::*entry,
                                     Args&&... args) {
  Bound bound;
  RESULT_PAIR answer;
  if (!Reach(name, item, bound, answer)) return answer;
  const Entry function = bound.plugin->table.*entry;
  if (!function) return kNoProcessorPlugin;
  return function(std::forward<Args>(args)...);
}

RESULT_PAIR CProcessorMgr::OpenWnd(const std::string& name, const WND_RECT& rect, std::int32_t style,
                                   std::int32_t devWndId, std::int32_t kind, const TEXT_MAP& params,
                                   RESULT_ITEM& item) {
  // The entry takes kind before devWndId, the reverse of this method's parameters. Both are 32-bit
  // integers, so the compiler would not notice a swap.
  return CallEntry(name, item, &PROCESSOR_SDK_FUNCS::OpenWnd, name, std::string(), ToProRect(rect), style, kind,
                   devWndId, params, item);
}

RESULT_PAIR CProcessorMgr::MoveWnd(const std::string& name, const WND_RECT& rect, std::int32_t style,
                                   std::int32_t devWndId, std::int32_t kind, const TEXT_MAP* params,
                                   RESULT_ITEM& item) {
  return CallEntry(name, item, &PROCESSOR_SDK_FUNCS::MoveWnd, name, std::string(), ToProRect(rect), style, kind,
                   devWndId, params, item);
}

RESULT_PAIR CProcessorMgr::UpdateWnd(const std::string& name, std::int32_t devWndId, const WND_RECT& rect,
                                     std::int32_t value, std::int32_t kind, const TEXT_MAP* params, RESULT_ITEM& item) {
  // Unlike OpenWnd and MoveWnd, this entry takes the window id before the rectangle and has no
  // text argument.
  return CallEntry(name, item, &PROCESSOR_SDK_FUNCS::UpdateWnd, name, devWndId, ToProRect(rect), value, kind, params,
                   item);
}

RESULT_PAIR CProcessorMgr::CloseWnd(const std::string& name, std::int32_t devWndId, RESULT_ITEM& item) {
  return CallEntry(name, item, &PROCESSOR_SDK_FUNCS::CloseWnd, name, devWndId, item);
}

// Written out instead of using CallEntry because entry 17 takes no item: its returned result has
// to be copied into the item here.
RESULT_PAIR CProcessorMgr::ClearWnds(const std::string& name, RESULT_ITEM& item) {
  Bound bound;
  RESULT_PAIR answer;
  if (!Reach(name, item, bound, answer)) return answer;
  if (!bound.plugin->table.ClearWnds) return kNoProcessorPlugin;
  item.result = kProcessorDone;
  item.result = bound.plugin->table.ClearWnds(name);
  return item.result;
}

RESULT_PAIR CProcessorMgr::SwitchChannel(const std::string& name, std::int32_t input, const PRO_OUTPUT_SET& outputs,
                                         RESULT_ITEM& item) {
  return CallEntry(name, item, &PROCESSOR_SDK_FUNCS::SwitchChannel, name, input, outputs, item);
}

RESULT_PAIR CProcessorMgr::SetWndFlag(const std::string& name, std::int32_t a, std::int32_t b, RESULT_ITEM& item) {
  return CallEntry(name, item, &PROCESSOR_SDK_FUNCS::SetWndFlag, name, a, b, item);
}

RESULT_PAIR CProcessorMgr::SetWndOption(const std::string& name, std::int32_t a, std::int32_t b, RESULT_ITEM& item) {
  return CallEntry(name, item, &PROCESSOR_SDK_FUNCS::SetWndOption, name, a, b, item);
}

RESULT_PAIR CProcessorMgr::ShowAllWin(const std::string& name, RESULT_ITEM& item) {
  return CallEntry(name, item, &PROCESSOR_SDK_FUNCS::ShowAllWin, name, -1, PRO_TEXT_PAIR(kShowAllWin, ""), item);
}

// Needs a bound plug-in for a meaningful answer: offline it returns true without looking at bound
// at all. Otherwise only the list the entry fills counts, not its result.
bool CProcessorMgr::HasFeature(const Bound& bound, const std::string& name, const std::string& feature) {
  if (Offline()) return true;
  if (!bound.module || !bound.plugin->table.GetFeatures) return false;
  std::vector<std::string> features;
  bound.plugin->table.GetFeatures(name, kWindowFeatures, features);
  for (const std::string& offered : features) {
    if (platform::EqualsNoCase(offered, feature)) return true;
  }
  return false;
}

bool CProcessorMgr::GetShowAllWin(const std::string& name) {
  const Bound bound = Lookup(name);
  // The plug-in check must come first, or an unbound name would count as having the feature
  // offline.
  return bound.plugin && HasFeature(bound, name, kShowAllWin);
}

RESULT_PAIR CProcessorMgr::SendUserMsgTo(const Bound& bound, const std::string& name, std::int32_t devWndId,
                                         std::int32_t* style, std::int32_t kind, const TEXT_MAP& params,
                                         PRO_TEXT_PAIR_LIST& pairs, RESULT_ITEM& item) {
  // Appended before any check, so the caller's list grows by this pair offline and without an
  // entry 20 too.
  pairs.emplace_back(kUserMsgTag, "");
  if (Offline()) {
    item.result = kProcessorDone;
    return kProcessorDone;
  }
  if (!bound.module || !bound.plugin->table.SendUserMsg) return kNoProcessorPlugin;
  return bound.plugin->table.SendUserMsg(name, devWndId, style, kind, params, pairs, item);
}

RESULT_PAIR CProcessorMgr::SendUserMsg(const std::string& name, std::int32_t devWndId, std::int32_t* style,
                                       std::int32_t kind, const TEXT_MAP& params, PRO_TEXT_PAIR_LIST& pairs,
                                       RESULT_ITEM& item) {
  const Bound bound = Lookup(name);
  if (!bound.plugin) {
    // SendUserMsgTo is not reached for an unbound name, so the pair is added here; either way the
    // list gains it once per call.
    pairs.emplace_back(kUserMsgTag, "");
    return kNoProcessorPlugin;
  }
  return SendUserMsgTo(bound, name, devWndId, style, kind, params, pairs, item);
}

std::int32_t CProcessorMgr::GetChannelCounts(const std::string& name, std::int32_t collectedChannel) {
  const Bound bound = Lookup(name);
  if (!bound.plugin) return kUnboundChannelCounts;
  if (Offline()) return kOfflineChannelCounts;
  // Entry 24 is code of the module: never called without it.
  if (!bound.module || !bound.plugin->table.GetChannelCounts) return 0;
  const TEXT_MAP params{{kCollectChannel, std::to_string(collectedChannel)}};
  // The key is put in beforehand because the plug-in fills in the second text of pairs it knows.
  // For channel 5 it receives the param CollectChannel = "5" and this pair to complete.
  PRO_TEXT_PAIR_LIST pairs{{kChannelCounts, ""}};
  RESULT_ITEM scratch;
  // Both the result and the scratch item are dropped; the answer is read from the pairs alone,
  // from the first whose key matches in any case.
  bound.plugin->table.GetChannelCounts(name, params, pairs, scratch);
  for (const auto& [key, value] : pairs) {
    if (platform::EqualsNoCase(key, kChannelCounts)) return ParseLeadingInt(value);
  }
  return 0;
}

RESULT_PAIR CProcessorMgr::WinImageSetTop(const std::string& name, std::int32_t devWndId, std::int32_t* style,
                                          std::int32_t kind, std::int32_t signalType, RESULT_ITEM& item) {
  Bound bound;
  RESULT_PAIR answer;
  if (!Reach(name, item, bound, answer)) return answer;
  PRO_TEXT_PAIR_LIST pairs{{"WinImageSetTop", ""}, {"type", SignalTypeToText(signalType)}};
  // The plug-in sees three pairs, the two above and then the user message tag. Its answer is
  // dropped, but whatever it writes to the item or to *style reaches the caller.
  SendUserMsgTo(bound, name, devWndId, style, kind, TEXT_MAP(), pairs, item);
  return kProcessorDone;
}

RESULT_PAIR CProcessorMgr::WinImageStop(const std::string& name, std::int32_t devWndId, std::int32_t kind,
                                        std::int32_t collectedChannel, bool active, std::int32_t signalType,
                                        std::int32_t* style, bool sendAnyway, RESULT_ITEM& item) {
  Bound bound;
  RESULT_PAIR answer;
  if (!Reach(name, item, bound, answer)) return answer;
  PRO_TEXT_PAIR_LIST pairs{{kCollectChannel, std::to_string(collectedChannel)},
                           {"type", SignalTypeToText(signalType)}};
  if (HasFeature(bound, name, kWinImageStop)) {
    // Changes the caller's value before the plug-in sees it, leaving the other bits alone: 0x21
    // becomes 0x01 when active is false, and 0x01 becomes 0x21 when it is true. A null style is
    // passed on as null.
    if (style) *style = active ? (*style | kActiveStyleBit) : (*style & ~kActiveStyleBit);
    SendUserMsgTo(bound, name, devWndId, style, kind, TEXT_MAP(), pairs, item);
  } else if (sendAnyway) {
    // Here the active bit is not touched, so the plug-in receives the style as the caller had it.
    SendUserMsgTo(bound, name, devWndId, style, kind, TEXT_MAP(), pairs, item);
  } else {
    item.result = kProcessorDone;
  }
  return kProcessorDone;
}

RESULT_PAIR CProcessorMgr::SetWndsState(const PROCESSOR_WND_STATES* states, RESULT_ITEM& item) {
  if (!states) return kProcessorDone;
  for (const auto& [name, windows] : *states) {
    // Looked up once per processor, so the module stays loaded for all of that processor's
    // windows.
    const Bound bound = Lookup(name);
    if (!bound.plugin) continue;
    for (const std::int32_t wnd : windows) {
      if (Offline()) {
        item.result = kProcessorDone;
      } else if (bound.module && bound.plugin->table.SetWndsState) {
        // The same item goes to each call, so what one window's call writes can be overwritten by
        // the next. With no windows to handle, the item stays as it was.
        bound.plugin->table.SetWndsState(name, wnd, kWndStateOfSetWndsState, item);
      }
    }
  }
  return kProcessorDone;
}

RESULT_PAIR CProcessorMgr::GetWndStatus(const std::string& name, const TEXT_MAP& params, RESULT_ITEM& item) {
  Bound bound;
  RESULT_PAIR answer;
  if (!Reach(name, item, bound, answer)) return answer;
  // Without the key or the entry, the call still succeeds and the item is left alone.
  if (params.count("signal") && bound.plugin->table.GetWndStatus) bound.plugin->table.GetWndStatus(name, params, item);
  return kProcessorDone;
}

RESULT_PAIR CProcessorMgr::SetDeviceValue(const std::string& name, const TEXT_MAP* value, RESULT_ITEM& item) {
  Bound bound;
  RESULT_PAIR answer;
  if (!Reach(name, item, bound, answer)) return answer;
  // A null entry is skipped and still answers success, unlike in CallEntry. The value pointer is
  // handed on unchecked, null included.
  if (bound.plugin->table.SetDeviceValue) bound.plugin->table.SetDeviceValue(name, value, item);
  return kProcessorDone;
}
