#pragma once
// The interface between the processor manager and a processor plug-in module: the 31-entry table through
// which the manager calls the plug-in, and the one function the module exports to fill it. Entries pass
// standard-library types, so a plug-in is built with the program's compiler and library. Text is UTF-8.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_item.h"
#include "core/result_pair.h"

class CProSdkMsg;

// A processor rectangle, in the processor's coordinates.
struct PRO_RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const PRO_RECT&, const PRO_RECT&) = default;
};

using PRO_TEXT_PAIR = std::pair<std::string, std::string>;
using PRO_TEXT_PAIR_LIST = std::vector<PRO_TEXT_PAIR>;
using PRO_OUTPUT_SET = std::set<std::int32_t>;

// Entries in index order. "name" is the processor's name (its resource OID). The reserved entries are
// called by nothing; any entry may be null, and a null entry is never called.
struct PROCESSOR_SDK_FUNCS {
  void* reserved0 = nullptr;
  // 1: the module is about to be unloaded; the result is ignored.
  RESULT_PAIR (*Uninit)() = nullptr;
  // 2, 3: a batch of window commands on every processor; non-zero answers failure.
  std::int32_t (*BeginBatch)() = nullptr;
  std::int32_t (*EndBatch)(std::int32_t value, bool flag) = nullptr;
  void* reserved4 = nullptr;
  void* reserved5 = nullptr;
  // 6: binds the name to a processor reached by the control string.
  RESULT_PAIR (*AddProcessor)(const std::string& name, const std::string& control) = nullptr;
  // 7: the result is ignored.
  RESULT_PAIR (*RemoveProcessor)(const std::string& name) = nullptr;
  void* reserved8 = nullptr;
  // 9: the features of a group ("Window") the plug-in offers for the processor; the result is ignored.
  RESULT_PAIR (*GetFeatures)(const std::string& name, const std::string& group, std::vector<std::string>& features) =
      nullptr;
  void* reserved10 = nullptr;
  void* reserved11 = nullptr;
  void* reserved12 = nullptr;
  // 13: text is empty; params are the window's parameters.
  RESULT_PAIR (*OpenWnd)(const std::string& name, const std::string& text, const PRO_RECT& rect, std::int32_t style,
                         std::int32_t kind, std::int32_t devWndId, const TEXT_MAP& params, RESULT_ITEM& item) = nullptr;
  // 14: params are the window's parameters, or null.
  RESULT_PAIR (*MoveWnd)(const std::string& name, const std::string& text, const PRO_RECT& rect, std::int32_t style,
                         std::int32_t kind, std::int32_t devWndId, const TEXT_MAP* params, RESULT_ITEM& item) = nullptr;
  // 15: params may be null.
  RESULT_PAIR (*UpdateWnd)(const std::string& name, std::int32_t devWndId, const PRO_RECT& rect, std::int32_t value,
                           std::int32_t kind, const TEXT_MAP* params, RESULT_ITEM& item) = nullptr;
  // 16
  RESULT_PAIR (*CloseWnd)(const std::string& name, std::int32_t devWndId, RESULT_ITEM& item) = nullptr;
  // 17: every window of the processor.
  RESULT_PAIR (*ClearWnds)(const std::string& name) = nullptr;
  // 18
  RESULT_PAIR (*SwitchChannel)(const std::string& name, std::int32_t input, const PRO_OUTPUT_SET& outputs,
                               RESULT_ITEM& item) = nullptr;
  // 19
  RESULT_PAIR (*SetWndFlag)(const std::string& name, std::int32_t a, std::int32_t b, RESULT_ITEM& item) = nullptr;
  // 20: style points at the window's style value, which the plug-in may change.
  RESULT_PAIR (*SendUserMsg)(const std::string& name, std::int32_t devWndId, std::int32_t* style, std::int32_t kind,
                             const TEXT_MAP& params, PRO_TEXT_PAIR_LIST& pairs, RESULT_ITEM& item) = nullptr;
  void* reserved21 = nullptr;
  void* reserved22 = nullptr;
  // 23
  RESULT_PAIR (*SetWndOption)(const std::string& name, std::int32_t a, std::int32_t b, RESULT_ITEM& item) = nullptr;
  // 24: the plug-in fills the second text of the pairs it knows ("ChannelCounts").
  RESULT_PAIR (*GetChannelCounts)(const std::string& name, const TEXT_MAP& params, PRO_TEXT_PAIR_LIST& pairs,
                                  RESULT_ITEM& item) = nullptr;
  void* reserved25 = nullptr;
  // 26: wnd is -1 (every window).
  RESULT_PAIR (*ShowAllWin)(const std::string& name, std::int32_t wnd, const PRO_TEXT_PAIR& pair,
                            RESULT_ITEM& item) = nullptr;
  void* reserved27 = nullptr;
  // 28, 29, 30: results ignored.
  RESULT_PAIR (*SetWndsState)(const std::string& name, std::int32_t wnd, std::int32_t state, RESULT_ITEM& item) = nullptr;
  RESULT_PAIR (*GetWndStatus)(const std::string& name, const TEXT_MAP& params, RESULT_ITEM& item) = nullptr;
  RESULT_PAIR (*SetDeviceValue)(const std::string& name, const TEXT_MAP* value, RESULT_ITEM& item) = nullptr;
};
static_assert(sizeof(PROCESSOR_SDK_FUNCS) == 31 * sizeof(void*), "the table has 31 entries");

// What the program offers a plug-in: the channel for its processors' messages. postMsg may be called from
// any thread until the plug-in's Uninit entry returns; the message stays the plug-in's.
struct PROCESSOR_SDK_HOST {
  void* context = nullptr;
  void (*postMsg)(void* context, std::uint32_t code, const std::string& device, const CProSdkMsg& message) = nullptr;
};

// The function a plug-in module exports under kProcessorSdkEntryName: fills the table, appends the processor
// models it serves and keeps host for later. False refuses the load.
using GET_PROCESSOR_SDK_FUNCS = bool (*)(PROCESSOR_SDK_FUNCS* table, std::vector<std::string>* models,
                                         const PROCESSOR_SDK_HOST* host);
inline constexpr const char* kProcessorSdkEntryName = "GetProcessorSdkFuncs";
