#pragma once
// Result codes that the window engine puts into window results (module 0x10001); route-search codes keep
// the signal-path module's own module.
#include <cstdint>

#include "core/result_pair.h"

namespace wallcode {
inline constexpr std::uint32_t kFinderDisabled = 0x1003;    // the signal-path finder is switched off
inline constexpr std::uint32_t kDevicesDiffer = 0x1016;     // devices under the window's cells differ
inline constexpr std::uint32_t kNoPreviewModule = 0x1016;   // no preview module loaded
inline constexpr std::uint32_t kResourceNotFound = 0x2006;
inline constexpr std::uint32_t kUnknownWall = 0x2011;
inline constexpr std::uint32_t kWndLocked = 0x3000;
inline constexpr std::uint32_t kWndNotOnWall = 0x3001;
inline constexpr std::uint32_t kOwnerOutranks = 0x3002;     // window owned by a user of a higher level
inline constexpr std::uint32_t kNoRouteTarget = 0x3003;
inline constexpr std::uint32_t kKindNotSupported = 0x3004;
inline constexpr std::uint32_t kWndWithoutRoutes = 0x3005;
inline constexpr std::uint32_t kOutsideUnitCanvas = 0x3006;  // a unit window does not fit its unit's canvas
inline constexpr std::uint32_t kNoRouteOrPlace = 0x3007;
inline constexpr std::uint32_t kOperationRefused = 0x3009;
inline constexpr std::uint32_t kPlacementRefused = 0x3010;
inline constexpr std::uint32_t kNoUsableDevice = 0x3011;
inline constexpr std::uint32_t kRoutesNotOccupied = 0x3012;
inline constexpr std::uint32_t kWndHidden = 0x3013;

constexpr RESULT_PAIR Result(std::uint32_t code) { return {code, result_module::kServer}; }
inline constexpr RESULT_PAIR kOk{0, result_module::kServer};
inline constexpr RESULT_PAIR kPartly{1, result_module::kServer};  // some of the windows failed
}  // namespace wallcode
