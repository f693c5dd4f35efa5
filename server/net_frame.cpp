/*
 * Splits received bytes into records and builds the records sent back. The spans handed to visit
 * point into the caller's data, so they must not outlive that buffer.
 */
#include "server/net_frame.h"

#include "platform/text.h"

std::uint32_t ReadLe32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

FRAME_WALK WalkRecords(std::span<const std::uint8_t> data, const std::function<void(const FRAME_RECORD&)>& visit) {
  using namespace command_frame;
  FRAME_WALK walk;
  while (data.size() - walk.consumed >= kHeaderSize) {
    const std::uint8_t* header = data.data() + walk.consumed;
    std::uint32_t length = ReadLe32(header + kLengthOffset);
    // Tested before completeness, so an oversized record is reported as soon as its header is
    // there.
    if (length > kMaxPayload) {
      walk.oversized = true;
      break;
    }
    // Compared as remaining - header >= length, which cannot overflow.
    if (data.size() - walk.consumed - kHeaderSize < length) break;
    FRAME_RECORD record{ReadLe32(header + kCommandIdOffset), {header, kHeaderSize}, {header + kHeaderSize, length}};
    if (record.commandId == kKeepLife) {
      walk.keepAlive = true;
    } else {
      walk.request = true;
    }
    if (visit) visit(record);
    // With 100 bytes and a first payload of 10, consumed becomes 42; a second header announcing 40
    // finds 26 bytes after it and ends the walk at 42.
    walk.consumed += kHeaderSize + length;
  }
  return walk;
}

const std::string& KeepAliveRecord() {
  static const std::string record = [] {
    std::string bytes(command_frame::kHeaderSize, '\0');
    // The id's low byte comes first; the zeros around it complete the id and give length 0.
    bytes[command_frame::kCommandIdOffset] = static_cast<char>(command_frame::kKeepLife);
    return bytes;
  }();
  return record;
}

std::string BuildReplyRecord(std::span<const std::uint8_t> requestHeader, std::string_view payload) {
  // The header must hold at least 32 bytes; its size is not checked here.
  std::string record(reinterpret_cast<const char*>(requestHeader.data()), command_frame::kHeaderSize);
  auto length = static_cast<std::uint32_t>(payload.size());
  // Low byte first: 300 is written as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) record[command_frame::kLengthOffset + i] = static_cast<char>(length >> (8 * i));
  record.append(payload);
  return record;
}

std::string DecodePayload(std::span<const std::uint8_t> payload, std::size_t& units) {
  units = payload.size() / 2;
  return platform::Utf16LeBytesToUtf8(std::string_view(reinterpret_cast<const char*>(payload.data()), units * 2));
}
