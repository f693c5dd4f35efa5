/*
 * Builds sealed command packets and judges the replies to them, in a serial and a
 * controller-service format. ReadSerialReply builds on CheckSerialReply, whereas ReadServiceReply
 * parses the frame itself and does not compare the reply code with a request. The module half of a
 * result tells a status sent by a unit from a failure found here.
 */
#include "unitproto/cube_packet.h"

#include <algorithm>

#include "unitproto/cube_results.h"

std::uint8_t CubeChecksum(std::span<const std::uint8_t> bytes) {
  std::uint8_t sum = 0;
  // The cast wraps the sum at each step: 0xAA + 0x88 = 0x132 leaves 0x32.
  for (const std::uint8_t byte : bytes) sum = static_cast<std::uint8_t>(sum + byte);
  return sum;
}

void SealCubePacket(CUBE_PACKET& packet) {
  // Byte 15 is left out of its own sum. A later change to bytes 0..14 needs another call.
  packet[cube_packet::kChecksumOffset] = CubeChecksum(std::span(packet).first(cube_packet::kChecksumOffset));
}

CUBE_PACKET BuildCubePacket(std::uint8_t target, std::uint8_t address, std::uint8_t command, std::uint8_t index,
                            const CUBE_PACKET_PARAMS& params) {
  CUBE_PACKET packet{cube_packet::kLead0, cube_packet::kLead1, target, address, command, index};
  std::copy(params.begin(), params.end(), packet.begin() + cube_packet::kParamOffset);
  // Must follow the copy, because the sum covers the parameters; the nine of them fill offsets 6
  // to 14 and stop just before the checksum.
  SealCubePacket(packet);
  return packet;
}

SERIAL_REPLY_CHECK CheckSerialReply(std::span<const std::uint8_t> reply, std::uint8_t target) {
  SERIAL_REPLY_CHECK check;
  const std::uint8_t header[] = {serial_reply::kLead0, serial_reply::kLead1, target};
  // Going byte by byte lets a wrong byte win over a short reply: a lone 0x00 gives 0x2004, a lone
  // 0x55 gives 0x2002.
  for (std::size_t i = 0; i < std::size(header); ++i) {
    if (i >= reply.size()) {
      check.status = cube_code::kReplyTooShort;
      return check;
    }
    if (reply[i] != header[i]) {
      check.status = cube_code::kReplyHeaderMissing;
      return check;
    }
  }
  if (reply.size() < serial_reply::kPayloadOffset) {
    check.status = cube_code::kReplyTooShort;
    return check;
  }
  // Found means only that the header matched and the status byte could be read; the status itself
  // may still be a failure.
  check.found = true;
  check.status = reply[serial_reply::kStatusOffset];
  check.payloadAt = serial_reply::kPayloadOffset;
  return check;
}

RESULT_PAIR ReadSerialReply(std::span<const std::uint8_t> reply, std::uint8_t target, std::uint8_t statusModuleByte,
                            std::span<std::uint8_t> payload) {
  const SERIAL_REPLY_CHECK check = CheckSerialReply(reply, target);
  if (!check.found) return CubeResult(check.status);
  const RESULT_PAIR result{check.status, cube_module::kSerialBase + statusModuleByte};
  // Returned before the payload length is looked at, so a short error reply keeps the device's own
  // code.
  if (check.status != 0) return result;
  // The subtraction cannot wrap: a found header guarantees at least 6 bytes.
  if (reply.size() - check.payloadAt < payload.size()) return CubeResult(cube_code::kReplyTooShort);
  std::copy_n(reply.begin() + static_cast<std::ptrdiff_t>(check.payloadAt), payload.size(), payload.begin());
  return result;
}

SERVICE_REPLY_CHECK CheckServiceReply(std::uint16_t requestCode, std::span<const std::uint8_t> reply) {
  SERVICE_REPLY_CHECK check;
  CByteCursor cursor(reply);
  std::uint16_t code = 0;
  if (!cursor.Le16(code) || !cursor.Le32(check.length)) {
    check.status = cube_code::kReplyTooShort;
    return check;
  }
  // The sum is an int, so the cast is needed for request code 0xFFFF, whose reply code wraps to 0.
  if (code != static_cast<std::uint16_t>(requestCode + 1)) {
    check.status = cube_code::kWrongReplyCode;
    return check;
  }
  std::uint16_t status = 0;
  // The cursor stands just after the length field, so Remaining() counts the same bytes that the
  // length announces. Bytes beyond that length are tolerated.
  if (check.length < 2 || check.length > cursor.Remaining() || !cursor.Le16(status)) {
    check.status = cube_code::kReplyTooShort;
    return check;
  }
  check.status = status;
  check.statusPresent = true;
  check.payloadLength = check.length - 2;
  // This is the offset of the 16-bit count, so the range still begins with that field: length 20
  // gives 18 bytes from offset 8.
  check.payloadAt = service_reply::kPayloadLengthOffset;
  return check;
}

RESULT_PAIR ServiceReplyResult(const SERVICE_REPLY_CHECK& check) {
  return {check.status, check.statusPresent ? cube_module::kServiceUnit : cube_module::kLibrary};
}

bool ReadServiceReply(std::span<const std::uint8_t> reply, bool checkItems, RESULT_PAIR& result,
                      std::span<const std::uint8_t>& payload) {
  result = kCubeOk;
  payload = {};
  // The result is already kCubeOk here, so only the return value tells an empty reply from a
  // success.
  if (reply.empty()) return false;
  constexpr RESULT_PAIR kTooShort = CubeResult(cube_code::kReplyTooShort);
  CByteCursor head(reply);
  std::uint16_t code = 0;
  std::uint32_t length = 0;
  if (!head.Le16(code) || !head.Le32(length) || length < 2 || length > head.Remaining()) {
    result = kTooShort;
    return true;
  }
  const bool list = code == service_reply::kListReplyCode;
  // Everything after the length field lies within the length it announced.
  CByteCursor body(reply.first(service_reply::kStatusOffset + length), service_reply::kStatusOffset);
  std::uint16_t status = 0;
  // Cannot fail, since the length was checked to be at least 2.
  body.Le16(status);
  result = {status, cube_module::kServiceUnit};
  // Status 0x12 goes on to the data and stays in the result unless a later step replaces it.
  if (status != 0 && status != service_reply::kStatusListFollows) return true;
  std::uint16_t count = 0;
  std::span<const std::uint8_t> data;
  if (!body.Le16(count) || !body.Take(count, data)) {
    result = kTooShort;
    return true;
  }
  if (count == 0) {
    result = CubeResult(list ? cube_code::kEmptyPayload : cube_code::kOk);
    return true;
  }
  if (list) {
    // 48 bytes pass as three records; 40 fail, as 8 are left over.
    if (count < service_reply::kUnitRecordSize || count > service_reply::kMaxListPayload ||
        count % service_reply::kUnitRecordSize != 0) {
      result = kTooShort;
      return true;
    }
    if (checkItems) {
      for (std::size_t at = 0; at < data.size(); at += service_reply::kUnitRecordSize) {
        result = {data[at + service_reply::kRecordStatusOffset], cube_module::kListStatus};
      }
    }
  }
  // The only place that sets a payload, so the earlier returns leave it empty.
  payload = data;
  return true;
}

void BuildParamItems(std::uint16_t code, std::span<const std::uint16_t> keys, CUBE_ITEM_MAP& items) {
  items.clear();
  for (const std::uint16_t key : keys) {
    CUBE_BYTES block;
    AppendLe16(block, code);
    AppendLe32(block, 0);
    // A repeated key keeps one entry. Code 0x0102 is stored as 02 01 00 00 00 00.
    items[key] = std::move(block);
  }
}
