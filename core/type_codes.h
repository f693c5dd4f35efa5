#pragma once
// The codes that records store and the vocabularies turn into texts.
#include <cstdint>

// Resource types. The type name of a code is also its table name and the prefix of its OIDs.
namespace restype {
inline constexpr std::int32_t kNotSupported = 0;
inline constexpr std::int32_t kGroup = 1;
inline constexpr std::int32_t kUser = 2;
inline constexpr std::int32_t kSignal = 3;
inline constexpr std::int32_t kScene = 4;
inline constexpr std::int32_t kScheme = 5;
inline constexpr std::int32_t kSignalPool = 6;
inline constexpr std::int32_t kWall = 7;
// Device kinds.
inline constexpr std::int32_t kMatrix = 0x1001;
inline constexpr std::int32_t kMDevice = 0x1002;
inline constexpr std::int32_t kDvs = 0x1003;
inline constexpr std::int32_t kNDecollator = 0x1004;
inline constexpr std::int32_t kDistributor = 0x1005;
inline constexpr std::int32_t kProcessor = 0x1006;
inline constexpr std::int32_t kUnit = 0x1007;
inline constexpr std::int32_t kPreview = 0x1008;
inline constexpr std::int32_t kLedUnit = 0x1009;
inline constexpr std::int32_t kDvr = 0x100A;
inline constexpr std::int32_t kLabelBox = 0x100B;
inline constexpr std::int32_t kMDeviceLayout = 0x100C;
// Sub-kinds of units and processors that own channels in signal paths; no records of their own.
inline constexpr std::int32_t kUnitLoop = 0xF001;
inline constexpr std::int32_t kUnitInterface = 0xF002;
inline constexpr std::int32_t kUnitWnd = 0xF003;
inline constexpr std::int32_t kBhProcDistributor = 0xF004;
inline constexpr std::int32_t kBhProcDisplay = 0xF005;
inline constexpr std::int32_t kUnitNDecollator = 0xF006;
inline constexpr std::int32_t kBhProcNDecollator = 0xF007;
inline constexpr std::int32_t kResourceServer = 0x9001;
}  // namespace restype

// Signal types (kinds of a channel or signal).
namespace sigtype {
inline constexpr std::int32_t kUnknown = 0;
inline constexpr std::int32_t kVideo = 1;
inline constexpr std::int32_t kSVideo = 2;
inline constexpr std::int32_t kIpVideo = 3;
inline constexpr std::int32_t kYPbPr = 4;
inline constexpr std::int32_t kArgb = 5;
inline constexpr std::int32_t kDrgb = 6;
inline constexpr std::int32_t kHdmi = 7;
inline constexpr std::int32_t kDp = 8;
inline constexpr std::int32_t kDualLink = 9;
inline constexpr std::int32_t kSdi = 0x10;
inline constexpr std::int32_t kQunda = 0x11;
inline constexpr std::int32_t kApp = 0x12;
inline constexpr std::int32_t kAudio = 0x13;
inline constexpr std::int32_t kLoop = 0x14;
inline constexpr std::int32_t kEp = 0x15;
inline constexpr std::int32_t kQuarterPic = 0x16;
inline constexpr std::int32_t kHdmi4k = 0x80;
inline constexpr std::int32_t kIpVideo4k = 0x81;
inline constexpr std::int32_t kMix = 0xFF;  // a mixture of kinds
}  // namespace sigtype

// Window kinds.
namespace wndtype {
inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kLsp = 1;  // on display units
inline constexpr std::int32_t kDsp = 2;  // processor windows: DSP, DNP, DAP, DVP
inline constexpr std::int32_t kDnp = 3;
inline constexpr std::int32_t kDap = 4;
inline constexpr std::int32_t kMDevice = 5;  // on the multi-device wall
inline constexpr std::int32_t kDvp = 6;
inline constexpr std::int32_t kPreview = 7;  // on the preview wall
}  // namespace wndtype

// Steps of a scheme.
namespace planaction {
inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kPowerOn = 1;
inline constexpr std::int32_t kPowerOff = 2;
inline constexpr std::int32_t kDelay = 3;
inline constexpr std::int32_t kApplyMode = 4;
}  // namespace planaction
