// The frame reader as a connection runs it: bytes arrive in pieces, whole records are taken, the rest is
// carried into the next read, and a record announcing too long a payload ends the connection.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/net_frame.h"

namespace {
void Check(bool condition) {
  if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + std::size_t{data[0]} * 17;  // how the peer's writes split the stream
  std::string carried;
  for (std::size_t at = 1; at < size; at += piece) {
    carried.append(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(carried.data()), carried.size());
    const FRAME_WALK walk = WalkRecords(bytes, [](const FRAME_RECORD& record) {
      Check(record.header.size() == command_frame::kHeaderSize);
      Check(record.payload.size() <= command_frame::kMaxPayload);
      std::size_t units = 0;
      const std::string text = DecodePayload(record.payload, units);
      Check(units == record.payload.size() / 2);
      const std::string reply = BuildReplyRecord(record.header, text);
      Check(reply.size() == command_frame::kHeaderSize + text.size());
      Check(ReadLe32(reinterpret_cast<const std::uint8_t*>(reply.data()) + command_frame::kLengthOffset) == text.size());
    });
    Check(walk.consumed <= carried.size());
    if (walk.oversized) return 0;  // the connection is closed here
    const std::size_t rest = carried.size() - walk.consumed;
    if (rest >= command_frame::kHeaderSize) {
      // What stays behind is a record that is not whole yet.
      const auto* next = reinterpret_cast<const std::uint8_t*>(carried.data()) + walk.consumed;
      Check(ReadLe32(next + command_frame::kLengthOffset) > rest - command_frame::kHeaderSize);
    }
    carried.erase(0, walk.consumed);
  }
  return 0;
}
