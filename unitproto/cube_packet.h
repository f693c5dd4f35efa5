#pragma once
// The 16-byte cube command packet that second-generation, LCD and third-generation units take, the check of
// the short serial replies, and the readers of controller-service replies. Replies are untrusted: every
// reader checks the length before each read and answers a coded result, never a read past the bytes given.
//
// Command packet (16-bit values inside it are high byte first):
//   0  0xAA
//   1  0x88
//   2  target byte of the protocol line (8, or 0 for the LCD line)
//   3  unit address, low byte
//   4  command
//   5  packet index within a multi-packet request, else 0
//   6..14  parameters p1..p9
//   15 checksum: sum of bytes 0..14 modulo 256
//
// Serial reply of the second-generation family:
//   0 0x55 | 1 0x88 | 2 target byte | 3 ignored | 4 device status (0 success) | 5 ignored | 6.. payload
//
// Controller-service reply (little-endian):
//   0 reply message code (request's + 1) | 2 u32 length of what follows (>= 2) | 6 u16 device status |
//   8 u16 payload length n | 10 payload (a list reply, code 0x6C01, is n/16 unit records; byte 4 of each is
//   that unit's status)
#include <array>
#include <cstdint>
#include <map>
#include <span>

#include "core/result_pair.h"
#include "unitproto/cube_bytes.h"

using CUBE_PACKET = std::array<std::uint8_t, 16>;
using CUBE_PACKET_PARAMS = std::array<std::uint8_t, 9>;  // p1..p9

namespace cube_packet {
inline constexpr std::size_t kSize = 16;
inline constexpr std::uint8_t kLead0 = 0xAA;
inline constexpr std::uint8_t kLead1 = 0x88;
inline constexpr std::size_t kTargetOffset = 2;
inline constexpr std::size_t kAddressOffset = 3;
inline constexpr std::size_t kCommandOffset = 4;
inline constexpr std::size_t kIndexOffset = 5;
inline constexpr std::size_t kParamOffset = 6;
inline constexpr std::size_t kChecksumOffset = 15;
}  // namespace cube_packet

namespace serial_reply {
inline constexpr std::uint8_t kLead0 = 0x55;
inline constexpr std::uint8_t kLead1 = 0x88;
inline constexpr std::size_t kTargetOffset = 2;
inline constexpr std::size_t kStatusOffset = 4;
inline constexpr std::size_t kPayloadOffset = 6;
}  // namespace serial_reply

namespace service_reply {
inline constexpr std::uint16_t kListReplyCode = 0x6C01;  // the reply to unit packets sent with 0x6C00
inline constexpr std::size_t kCodeOffset = 0;
inline constexpr std::size_t kLengthOffset = 2;
inline constexpr std::size_t kStatusOffset = 6;
inline constexpr std::size_t kPayloadLengthOffset = 8;
inline constexpr std::size_t kPayloadOffset = 10;
inline constexpr std::uint16_t kStatusListFollows = 0x12;  // a status that still carries a list
inline constexpr std::size_t kUnitRecordSize = 16;
inline constexpr std::size_t kRecordStatusOffset = 4;
inline constexpr std::size_t kMaxListPayload = 1024;
}  // namespace service_reply

// Sum of the bytes modulo 256; over bytes 0..14 it is a packet's checksum.
std::uint8_t CubeChecksum(std::span<const std::uint8_t> bytes);
// A whole packet with its checksum.
CUBE_PACKET BuildCubePacket(std::uint8_t target, std::uint8_t address, std::uint8_t command, std::uint8_t index,
                            const CUBE_PACKET_PARAMS& params);
// Writes byte 15 from bytes 0..14.
void SealCubePacket(CUBE_PACKET& packet);

// What the serial reply check found. Status is the device status (found), 0x2004 when the header is not
// the line's, 0x2002 when the reply ends before its header or before the payload asked for.
struct SERIAL_REPLY_CHECK {
  bool found = false;
  std::uint32_t status = 1;
  std::size_t payloadAt = 0;  // where the payload starts (found only)
};
SERIAL_REPLY_CHECK CheckSerialReply(std::span<const std::uint8_t> reply, std::uint8_t target);

// Reads a serial reply: {device status, 0x30000 + statusModuleByte} when the header was found, else
// {0x2004 or 0x2002, 0x30001}. With status 0 the first payload.size() payload bytes are copied out; a reply
// too short for them gives {0x2002, 0x30001} and payload untouched.
RESULT_PAIR ReadSerialReply(std::span<const std::uint8_t> reply, std::uint8_t target, std::uint8_t statusModuleByte,
                            std::span<std::uint8_t> payload);

// What the service reply check found: status is the device status when statusPresent, else 0x2001 (the
// reply code is not the request's + 1) or 0x2002 (too short, or a length larger than the bytes received).
struct SERVICE_REPLY_CHECK {
  std::uint32_t status = 0;
  bool statusPresent = false;
  std::uint32_t length = 0;         // the announced length (0 when the reply is too short to hold it)
  std::size_t payloadLength = 0;    // length - 2, when statusPresent
  std::size_t payloadAt = 0;        // 8, when statusPresent
};
SERVICE_REPLY_CHECK CheckServiceReply(std::uint16_t requestCode, std::span<const std::uint8_t> reply);
// {status, 0x30003} when the status came from the reply, else {status, 0x30001}.
RESULT_PAIR ServiceReplyResult(const SERVICE_REPLY_CHECK& check);

// Reads a service reply's payload. False only for an empty reply. Otherwise result is {0x2002, 0x30001} for
// a reply too short or announcing more than it holds; {status, 0x30003} for a status other than 0 and 0x12;
// {0x2003, 0x30001} for an empty list (an empty payload of another reply is {0, 0x30001}); {0x2002, 0x30001}
// for a list payload that is not 16..1024 bytes in whole records; with checkItems, {status byte of the last
// record, 0x30005}. Payload is set (within reply) exactly when a non-empty payload was accepted.
bool ReadServiceReply(std::span<const std::uint8_t> reply, bool checkItems, RESULT_PAIR& result,
                      std::span<const std::uint8_t>& payload);

// Item map of the third-generation queries: parameter code -> data block.
using CUBE_ITEM_MAP = std::map<std::uint16_t, CUBE_BYTES>;
// Clears items, then stores under each key the 6-byte block: code (little-endian), then a 32-bit 0.
void BuildParamItems(std::uint16_t code, std::span<const std::uint16_t> keys, CUBE_ITEM_MAP& items);
