#pragma once
// Command numbers of the wall view's context menu.

namespace cmd {
inline constexpr int kCloseCurrentWnd = 32965;
inline constexpr int kCloseOtherWnds = 32966;
inline constexpr int kCloseAllWnds = 32967;
inline constexpr int kUnitPowerOn = 32968;
inline constexpr int kUnitPowerOff = 32969;
inline constexpr int kWallPowerOn = 32997;
inline constexpr int kWallPowerOff = 32999;
inline constexpr int kSingleScreenDisplay = 33013;
inline constexpr int kSplicingDisplay = 33014;
}  // namespace cmd
