/*
 * Builds client requests as raw bytes and reads records back from a loopback connection. Text is
 * turned into UTF-16LE, then gets a header that carries its length in bytes; on the way back the
 * header is read first, because its length field says how much payload to wait for.
 */
#pragma once
// Building and reading records of the client protocol in tests.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "server/loopback_client.h"
#include "server/net_frame.h"

// Lowest byte first; the string must already hold at least at + 4 bytes.
inline void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A header whose echoed bytes carry a recognisable pattern derived from seed.
inline std::string MakeRecordHeader(std::uint32_t commandId, std::uint32_t length, unsigned seed = 0) {
  // The length is written as given, without a payload to match, so a test can announce more than
  // it sends.
  std::string header(command_frame::kHeaderSize, '\0');
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<char>(0x40 + (i + seed) % 61);
  PutLe32(header, command_frame::kCommandIdOffset, commandId);
  PutLe32(header, command_frame::kLengthOffset, length);
  return header;
}

inline std::string MakeRecord(std::uint32_t commandId, std::string_view payloadBytes, unsigned seed = 0) {
  return MakeRecordHeader(commandId, static_cast<std::uint32_t>(payloadBytes.size()), seed) + std::string(payloadBytes);
}

// A request whose payload is text in UTF-16LE.
inline std::string MakeTextRequest(std::uint32_t commandId, std::string_view utf8, unsigned seed = 0) {
  return MakeRecord(commandId, platform::Utf8ToUtf16LeBytes(utf8), seed);
}

// CommandId and Length read at fixed offsets, so they need a full 32-byte header.
struct ReceivedRecord {
  std::string header;
  std::string payload;  // as sent (UTF-16LE for replies)
  bool complete = false;
  std::uint32_t CommandId() const { return ReadLe32(reinterpret_cast<const std::uint8_t*>(header.data()) + 4); }
  std::uint32_t Length() const { return ReadLe32(reinterpret_cast<const std::uint8_t*>(header.data()) + 28); }
  std::string Text() const { return platform::Utf16LeBytesToUtf8(payload); }
};

inline ReceivedRecord ReceiveRecord(LoopbackClient& client) {
  ReceivedRecord record;
  record.header = client.Receive(command_frame::kHeaderSize);
  // A short header ends the reading with complete still false, before Length could read past its
  // end.
  if (record.header.size() != command_frame::kHeaderSize) return record;
  record.payload = client.Receive(record.Length());
  record.complete = record.payload.size() == record.Length();
  return record;
}
