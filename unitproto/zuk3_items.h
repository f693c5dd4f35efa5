#pragma once
// Parameter items of the third-generation units, which the controller service passes to a unit's controller,
// and the readers of their replies. Fields inside an item are little-endian; the reply items around them, as
// the service's frames deliver them, are big-endian.
//
//   request item:  0 u16 parameter code | 2 u32 data length n | 6 n data bytes
//   channel item header: u16 code | u32 n + 2 | u16 n, then the caller's n data bytes
//   reply item:    0 u32 status (big-endian); status 0: 4 u32 payload length (big-endian) | 8 payload
//   payload:       0 u16 reply code (request's + 1) | 2 u32 L (>= 2) | 6 u16 unit status | 8 L - 2 data bytes
#include <cstdint>
#include <span>

#include "core/result_pair.h"
#include "unitproto/cube_bytes.h"

// Parameter codes on the wire (the reply to code x carries x + 1).
enum class ZUK3_PARAM : std::uint16_t {
  kSoftwareVersion = 0x6002,
  kVersionText = 0x6004,
  kTemperature = 0x6008,
  kFanSpeed = 0x600a,
  kSetPower = 0x6014,
  kDesktop = 0x601a,
  kSetOpticsMode = 0x602a,
  kHours = 0x6030,
  kEngineHours = 0x6032,
  kSetLampWorkMode = 0x6632,
  kLampWorkMode = 0x6634,
  kSetCubeSetting = 0x6636,
  kCubeSetting = 0x6638,
  kPump = 0x663a,
  kSetLumConsistency = 0x665c,
  kLumConsistency = 0x665e,
  kDesktopQuery = 0x6664,
  kBoardType = 0x6668,
  kOpticsMode = 0x6682,
  kPower = 0x6684,
  kText16 = 0x669c,
  kText40 = 0x66c8,
  kSetValue6738 = 0x6738,
  kSetDoubleDesktop = 0x6800,
  kDoubleDesktop = 0x6802,
  kSetCubeValue = 0x6850,
  kCubeValue = 0x6852,
  kSetValue6910 = 0x6910,
  kValue6912 = 0x6912,
  kSetLightMode = 0x6921,
  kLightMode = 0x6923,
  kState = 0x6950,
  kFanState = 0x6952,
  kFanState2 = 0x6954,
  kSetValue7006 = 0x7006,
  kValue7008 = 0x7008,
  kSetValue7114 = 0x7114,
  kValue7116 = 0x7116,
  kSetValue7126 = 0x7126,
};

// Message codes: unit packets, and the operations the controller service carries out itself.
enum class ZUK3_MESSAGE : std::uint16_t {
  kUnitPackets = 0x6c00,
  kQueryServiceChannel = 0x7120,
  kLoadServiceChannel = 0x7122,
  kServiceWndImage = 0x7124,
  kServiceLoopSwitch = 0x712a,
  kCloseServiceWnd = 0x712e,
  kPlaceServiceWnd = 0x7130,
  kServiceSignal = 0x7156,
};

namespace zuk3_item {
inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::size_t kPayloadAt = 8;  // of a reply item with status 0
inline constexpr std::uint32_t kLongTimeoutMs = 180000;  // lamp work mode, optics mode, light mode
}  // namespace zuk3_item

// An item: code, length, data.
CUBE_BYTES BuildZuk3Item(ZUK3_PARAM code, std::span<const std::uint8_t> data = {});
CUBE_BYTES BuildZuk3ItemU32(ZUK3_PARAM code, std::uint32_t value);
// Appends the channel item header; the caller appends the n data bytes. True.
bool AppendZuk3ItemHeader(CUBE_BYTES& request, std::uint16_t code, std::uint16_t n);
// row x 100 + column, and back.
std::uint16_t Zuk3UnitAddress(std::uint8_t row, std::uint8_t column);

// The data of a reply payload to code, exactly `length` bytes: {unit status, 0x30003} when the status was
// read (data set when it is 0 and the length is right, else {0x2002, 0x30001}); {0x2001, 0x30001} for
// another reply code, {0x2002, 0x30001} for a payload too short or announcing more than it holds.
RESULT_PAIR ReadZuk3Data(std::uint16_t code, std::span<const std::uint8_t> payload, std::size_t length,
                         std::span<const std::uint8_t>& data);
RESULT_PAIR ReadZuk3U32(std::uint16_t code, std::span<const std::uint8_t> payload, std::uint32_t& value);
RESULT_PAIR ReadZuk3Byte(std::uint16_t code, std::span<const std::uint8_t> payload, std::uint8_t& value);

// A reply item as the service delivers it. Throws std::out_of_range("protocol_parse failed") when the item is
// shorter than its status, or than the payload length a status 0 must carry.
struct ZUK3_REPLY_ITEM {
  std::uint32_t status = 0;
  bool whole = true;  // false when the payload length announces more than the item holds
  std::span<const std::uint8_t> payload;
};
ZUK3_REPLY_ITEM ReadZuk3ReplyItem(std::span<const std::uint8_t> item);
