/*
 * Builds the parameter items sent to a unit and takes its replies apart in two layers.
 * ReadZuk3ReplyItem strips the big-endian service envelope, then ReadZuk3Data checks the
 * little-endian payload inside it, and the U32 and byte readers sit on top of that. Spans returned
 * by the readers point into the caller's buffer, which must outlive them.
 */
#include "unitproto/zuk3_items.h"

#include "unitproto/cube_packet.h"
#include "unitproto/cube_results.h"
#include "unitproto/hestra_frames.h"

CUBE_BYTES BuildZuk3Item(ZUK3_PARAM code, std::span<const std::uint8_t> data) {
  CUBE_BYTES item;
  item.reserve(zuk3_item::kHeaderSize + data.size());
  AppendLe16(item, static_cast<std::uint16_t>(code));
  AppendLe32(item, static_cast<std::uint32_t>(data.size()));
  AppendBytes(item, data);
  return item;
}

CUBE_BYTES BuildZuk3ItemU32(ZUK3_PARAM code, std::uint32_t value) {
  CUBE_BYTES data;
  AppendLe32(data, value);
  return BuildZuk3Item(code, data);
}

bool AppendZuk3ItemHeader(CUBE_BYTES& request, std::uint16_t code, std::uint16_t n) {
  AppendLe16(request, code);
  // The length also counts the u16 that follows: for n = 4 it is 6.
  AppendLe32(request, std::uint32_t{n} + 2);
  AppendLe16(request, n);
  return true;
}

std::uint16_t Zuk3UnitAddress(std::uint8_t row, std::uint8_t column) {
  // Reversible only while column stays below 100: row 2, column 5 gives 205.
  return static_cast<std::uint16_t>(row * 100 + column);
}

RESULT_PAIR ReadZuk3Data(std::uint16_t code, std::span<const std::uint8_t> payload, std::size_t length,
                         std::span<const std::uint8_t>& data) {
  const SERVICE_REPLY_CHECK check = CheckServiceReply(code, payload);
  const RESULT_PAIR result = ServiceReplyResult(check);
  if (!check.statusPresent || check.status != 0) return result;
  // Longer data is refused as well as shorter, with the same code; data stays unset then.
  if (check.payloadLength != length) return CubeResult(cube_code::kReplyTooShort);
  data = payload.subspan(check.payloadAt, length);
  return result;
}

RESULT_PAIR ReadZuk3U32(std::uint16_t code, std::span<const std::uint8_t> payload, std::uint32_t& value) {
  std::span<const std::uint8_t> data;
  const RESULT_PAIR result = ReadZuk3Data(code, payload, 4, data);
  if (result.Succeeded()) CByteCursor(data).Le32(value);
  return result;
}

RESULT_PAIR ReadZuk3Byte(std::uint16_t code, std::span<const std::uint8_t> payload, std::uint8_t& value) {
  std::span<const std::uint8_t> data;
  const RESULT_PAIR result = ReadZuk3Data(code, payload, 1, data);
  if (result.Succeeded()) value = data[0];
  return result;
}

ZUK3_REPLY_ITEM ReadZuk3ReplyItem(std::span<const std::uint8_t> item) {
  ZUK3_REPLY_ITEM read;
  read.status = ParseBe32(item, 0);
  if (read.status != 0) return read;
  const std::uint32_t length = ParseBe32(item, 4);
  // Cannot wrap below zero: reading the length at offset 4 has already thrown for items under 8
  // bytes.
  const std::size_t held = item.size() - zuk3_item::kPayloadAt;
  read.whole = length <= held;
  if (read.whole) read.payload = item.subspan(zuk3_item::kPayloadAt, length);
  return read;
}
