#pragma once
// Records of the client protocol: a 32-byte header (command id at offset 4, payload length in bytes at
// offset 28, both little-endian; the other bytes are echoed) followed by a UTF-16LE XML payload.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace command_frame {
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kCommandIdOffset = 4;
inline constexpr std::size_t kLengthOffset = 28;
inline constexpr std::uint32_t kKeepLife = 1;  // COMMAND_KEEP_LIFE
// Longest payload a peer may announce; a longer one closes the connection before any of it is buffered.
inline constexpr std::uint32_t kMaxPayload = 16u << 20;
}  // namespace command_frame

struct FRAME_RECORD {
  std::uint32_t commandId = 0;
  std::span<const std::uint8_t> header;   // the 32 header bytes
  std::span<const std::uint8_t> payload;  // the announced number of bytes
};

struct FRAME_WALK {
  std::size_t consumed = 0;  // bytes of the whole records walked
  bool keepAlive = false;    // one of them was a keep-alive
  bool request = false;      // one of them was anything else
  bool oversized = false;    // the walk stopped at a header announcing more than kMaxPayload
};

// Walks the whole records at the start of data, in order, handing each to visit; stops at the first record
// that is not whole yet or whose announced length is over the limit.
FRAME_WALK WalkRecords(std::span<const std::uint8_t> data,
                       const std::function<void(const FRAME_RECORD&)>& visit = nullptr);

std::uint32_t ReadLe32(const std::uint8_t* bytes);

// The answer to keep-alives: a keep-alive record with an empty payload.
const std::string& KeepAliveRecord();
// A reply: the request's header with the length replaced by that of the payload, then the payload.
std::string BuildReplyRecord(std::span<const std::uint8_t> requestHeader, std::string_view payload);
// The request text of a payload: UTF-16LE (an odd last byte is ignored) as UTF-8; the length it had in
// UTF-16 code units goes to units.
std::string DecodePayload(std::span<const std::uint8_t> payload, std::size_t& units);
