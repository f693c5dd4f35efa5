/*
 * Gives each operator command a number of its own, in one namespace reopened per group, so both
 * names and numbers must stay unique across the groups. The values all exceed 32767: a signed
 * 16-bit variable would turn 32782 into -32754.
 */
#pragma once
// Command numbers of the operator interface.

namespace cmd {
inline constexpr int kCloseCurrentWnd = 32965;
inline constexpr int kCloseOtherWnds = 32966;
inline constexpr int kCloseAllWnds = 32967;
inline constexpr int kUnitPowerOn = 32968;
inline constexpr int kUnitPowerOff = 32969;
// A different number from kBarWallPowerOn (32979), so a handler can tell the two commands apart.
inline constexpr int kWallPowerOn = 32997;
inline constexpr int kWallPowerOff = 32999;
inline constexpr int kSingleScreenDisplay = 33013;
inline constexpr int kSplicingDisplay = 33014;
}  // namespace cmd

// Commands of the resource views' context menus.
namespace cmd {
inline constexpr int kAddResource = 32782;
inline constexpr int kModifyResource = 32783;
inline constexpr int kDeleteResource = 32784;
inline constexpr int kSortByNameAscending = 32785;
inline constexpr int kSortByNameDescending = 32786;
inline constexpr int kSortBySignalType = 32787;
inline constexpr int kAddGroup = 32788;
}  // namespace cmd

// Commands of the main frame's menu and tool bar.
namespace cmd {
inline constexpr int kBarWallPowerOn = 32979;
inline constexpr int kBarWallPowerOff = 32980;
inline constexpr int kParamAdjust = 32981;
inline constexpr int kFunctionSettings = 32982;
inline constexpr int kColorRevise = 32983;
inline constexpr int kEdgeBlending = 32984;
inline constexpr int kRemoteControl = 32985;
inline constexpr int kSpecialJoint = 32986;
inline constexpr int kAdministrator = 32987;
inline constexpr int kAddrSetting = 32990;
inline constexpr int kMatrixScript = 32991;
inline constexpr int kWallConfig = 32992;
inline constexpr int kSubtitle = 32994;
// Lies between kWallPowerOn (32997) and kWallPowerOff (32999) of the first group: the groups
// interleave, so a range test can't pick out one group.
inline constexpr int kMenuAdministrator = 32998;
inline constexpr int kInterfaceSettings = 33006;
inline constexpr int kLanguage = 33015;
inline constexpr int kMenuWallConfig = 57600;
inline constexpr int kAppAbout = 57664;
inline constexpr int kAppExit = 57665;
}  // namespace cmd
