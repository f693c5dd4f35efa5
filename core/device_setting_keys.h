#pragma once
// Keys of the device records' extra maps and of the query parts of device addresses (for example
// "N-Screen" in a device's extra, "row-screen" and "column-screen" in a board address).
namespace devkey {
inline constexpr const char* kCommand = "command";
inline constexpr const char* kCollect = "collect";
inline constexpr const char* kChannel = "channel";
inline constexpr const char* kType = "type";
inline constexpr const char* kTerminal = "terminal";
inline constexpr const char* kOutport = "outport";
inline constexpr const char* kModel = "model";
inline constexpr const char* kSignal = "signal";
inline constexpr const char* kSignalCount = "signal-count";
inline constexpr const char* kRowScreen = "row-screen";
inline constexpr const char* kColumnScreen = "column-screen";
inline constexpr const char* kCollectChannel = "CollectChannel";
inline constexpr const char* kIpBoxAutoSelect = "IpBox-Auto-Select";
inline constexpr const char* kIpBoxDelay = "IpBox-Delay";
inline constexpr const char* kAudioChannels = "AudioChannels";
inline constexpr const char* kCtrlString = "ctrl-string";
inline constexpr const char* kNScreen = "N-Screen";
}  // namespace devkey
