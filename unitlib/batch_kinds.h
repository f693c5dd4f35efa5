#pragma once
// The kinds of a thread's command batch, in the order a batch is sent, and the operation tag that each
// command's result item carries.
#include <cstdint>
#include <string_view>

enum class CUBE_BATCH_KIND : std::int32_t {
  kSwitchInner = 0,
  kSwitchLoop = 1,
  kSetSignal = 2,
  kSetWndPosition = 3,
  kLoadChannelParam = 4,
  kCloseLspWnd = 5,
  kWinImageStop = 6,
  kWinImageActive = 7,
  kQuarySignalState = 8,
};
inline constexpr std::int32_t kCubeBatchKindCount = 9;

// "SwitchInner", ..., "QuarySignalState" (spelled so in the result items); empty for another kind.
constexpr std::string_view BatchKindName(std::int32_t kind) {
  constexpr std::string_view kNames[kCubeBatchKindCount] = {
      "SwitchInner",   "SwitchLoop",   "SetSignal",      "SetWndPosition",  "LoadChannelParam",
      "CloseLspWnd",   "WinImageStop", "WinImageActive", "QuarySignalState"};
  return kind >= 0 && kind < kCubeBatchKindCount ? kNames[kind] : std::string_view();
}
