#pragma once
// Result codes of the resource database (module 0x40001).
#include <cstdint>

#include "core/result_pair.h"

namespace resdb {
inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kCannotOpen = 0x1000;      // also: an operation the table does not support
inline constexpr std::uint32_t kNotFound = 0x1001;        // no such resource or member type
inline constexpr std::uint32_t kNameInUse = 0x1002;
inline constexpr std::uint32_t kOidInUse = 0x1003;
inline constexpr std::uint32_t kNameConstraint = 0x1004;  // another constraint on the name
inline constexpr std::uint32_t kOidConstraint = 0x1005;   // another constraint on the OID
inline constexpr std::uint32_t kNoConnection = 0x1006;
inline constexpr std::uint32_t kMoveCycle = 0x1007;       // a group moved below itself
inline constexpr std::uint32_t kBusy = 0x1008;            // a read kept out by another connection past the wait
inline constexpr std::uint32_t kFailed = kResultAllBits;

constexpr RESULT_PAIR DbResult(std::uint32_t code) { return {code, result_module::kDatabase}; }
}  // namespace resdb
