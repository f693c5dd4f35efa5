#pragma once
// Result codes of the display-unit library (module 0x30001) and the modules of its units' answers.
#include <cstdint>

#include "core/result_pair.h"

namespace cube_module {
inline constexpr std::uint32_t kLibrary = result_module::kUnitLibrary;  // 0x30001
inline constexpr std::uint32_t kService = result_module::kUnitService;  // 0x30002 controller-service status
inline constexpr std::uint32_t kServiceUnit = 0x30003;  // unit status through the controller service
inline constexpr std::uint32_t kTransport = 0x30004;    // serial transport result
inline constexpr std::uint32_t kSerialBase = 0x30000;   // plus a line's status module byte
inline constexpr std::uint32_t kListStatus = 0x30005;   // status byte of one unit record in a list reply
inline constexpr std::uint32_t kSerialLcd = 0x30006;    // serial LCD unit status
inline constexpr std::uint32_t kSerialUnit = 0x30007;   // second-generation and 08LCD unit status
inline constexpr std::int32_t kUnitResourceType = 0x1007;  // device kind written into every result item
}  // namespace cube_module

namespace cube_code {
inline constexpr std::uint32_t kOk = 0;
// Tally of multi-unit operations.
inline constexpr std::uint32_t kSomeFailed = 1;
inline constexpr std::uint32_t kAllFailed = 2;
inline constexpr std::uint32_t kNothingReported = 3;
inline constexpr std::uint32_t kTreeFileNotLoaded = 0x1002;
inline constexpr std::uint32_t kWallNotBuilt = 0x1008;
inline constexpr std::uint32_t kUnknownWall = 0x1009;
inline constexpr std::uint32_t kParamNotHandled = 0x100a;
inline constexpr std::uint32_t kNoServiceLink = 0x100b;
inline constexpr std::uint32_t kUnknownUnit = 0x100c;
inline constexpr std::uint32_t kNoBatch = 0x100d;
inline constexpr std::uint32_t kBatchOpen = 0x100e;
inline constexpr std::uint32_t kValueUnknown = 0x1010;
inline constexpr std::uint32_t kItemNotFound = 0x1011;
inline constexpr std::uint32_t kUnknownKey = 0x1012;
inline constexpr std::uint32_t kOnOffInvalid = 0x1013;
inline constexpr std::uint32_t kZeroOneInvalid = 0x1014;
inline constexpr std::uint32_t kLampModeInvalid = 0x1015;
inline constexpr std::uint32_t kChannelReadFailed = 0x1017;
inline constexpr std::uint32_t kProtocolFailed = 0x1018;
inline constexpr std::uint32_t kCodeNotRead = 0x1019;
inline constexpr std::uint32_t kConsistencyInvalid = 0x101f;
inline constexpr std::uint32_t kOpticsModeInvalid = 0x1022;
inline constexpr std::uint32_t kChannelLoadFailed = 0x1023;
inline constexpr std::uint32_t kCodeOutOfRange = 0x1024;
inline constexpr std::uint32_t kCodeNotHandled = 0x1025;
inline constexpr std::uint32_t kCannotQuery = 0x1026;
inline constexpr std::uint32_t kCannotSet = 0x1027;
inline constexpr std::uint32_t kNoSerialClient = 0x1028;
inline constexpr std::uint32_t kAnswerUnknown = 0x1029;
inline constexpr std::uint32_t kWndPositionFailed = 0x102a;
inline constexpr std::uint32_t kChannelProtocolFailed = 0x102b;
inline constexpr std::uint32_t kChannelSetFailed = 0x102c;
inline constexpr std::uint32_t kNotWholePackets = 0x102d;
inline constexpr std::uint32_t kDoubleDesktopInvalid = 0x102f;
inline constexpr std::uint32_t kSetFailed = 0x1030;
inline constexpr std::uint32_t kAnswerAboveThree = 0x1031;
inline constexpr std::uint32_t kOperationFailed = 0x1034;
inline constexpr std::uint32_t kModelNotInTable = 0x1035;
inline constexpr std::uint32_t kWndPositionRefused = 0x1036;
inline constexpr std::uint32_t kConfigFileFailed = 0x1039;
inline constexpr std::uint32_t kBatchItemFailed = 0x103a;
// Reply checks.
inline constexpr std::uint32_t kWrongReplyCode = 0x2001;
inline constexpr std::uint32_t kReplyTooShort = 0x2002;
inline constexpr std::uint32_t kEmptyPayload = 0x2003;
inline constexpr std::uint32_t kReplyHeaderMissing = 0x2004;
}  // namespace cube_code

constexpr RESULT_PAIR CubeResult(std::uint32_t code) { return {code, cube_module::kLibrary}; }
inline constexpr RESULT_PAIR kCubeOk = CubeResult(cube_code::kOk);
