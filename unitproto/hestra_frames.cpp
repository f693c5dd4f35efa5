/*
 * Builds and reads the big-endian messages exchanged with the controller service. The builders
 * write the header first, then the fixed words, then counted lists in which an item carries its
 * own length; the result has no socket prefix until PrefixHestraFrame adds one. On the receiving
 * side FindHestraFrame cuts a frame out of the buffered bytes, and ParseHestraRequest and
 * ParseRegistrationBody take it apart through CByteCursor. Frames and bodies found this way are
 * views into the caller's bytes, so that buffer must outlive them.
 */
#include "unitproto/hestra_frames.h"

#include <stdexcept>
#include <string>

namespace {

void AppendItem(CUBE_BYTES& frame, std::span<const std::uint8_t> bytes) {
  AppendBe32(frame, static_cast<std::uint32_t>(bytes.size()));
  AppendBytes(frame, bytes);
}

// The count precedes the items, so an empty map still yields four zero bytes. Code 5 with the
// bytes AA BB becomes 00 05 00 00 00 02 AA BB.
void AppendCodedItems(CUBE_BYTES& frame, const CUBE_ITEM_MAP& items) {
  AppendBe32(frame, static_cast<std::uint32_t>(items.size()));
  for (const auto& [code, bytes] : items) {
    AppendBe16(frame, code);
    AppendItem(frame, bytes);
  }
}

CUBE_BYTES HeaderOnly(HESTRA_COMMAND command) {
  CUBE_BYTES frame;
  AppendHestraHeader(frame, 0, 0, command);
  return frame;
}

[[noreturn]] void ParseFailed() { throw std::out_of_range(std::string(kProtocolParseFailed)); }

}  // namespace

// Turns a failed cursor read into the exception, so a caller never sees a partial value;
// ReadRegistrationStatus depends on that throw.
std::uint32_t ParseBe32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value = 0;
  if (!CByteCursor(bytes, at).Be32(value)) ParseFailed();
  return value;
}

std::uint16_t ParseBe16(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint16_t value = 0;
  if (!CByteCursor(bytes, at).Be16(value)) ParseFailed();
  return value;
}

void AppendHestraHeader(CUBE_BYTES& frame, std::uint32_t systemId, std::uint16_t unitAddress, HESTRA_COMMAND command) {
  AppendBe32(frame, systemId);
  AppendBe16(frame, unitAddress);
  AppendBe32(frame, static_cast<std::uint32_t>(command));
}

bool BuildHestraParamFrame(CUBE_BYTES& frame, std::int32_t systemId, std::uint32_t word, const CUBE_ITEM_MAP& items) {
  // The word selects the command and is still written to the body, so the two must stay in step.
  const auto command = word == 1 ? HESTRA_COMMAND::kParamItemsWordOne : HESTRA_COMMAND::kParamItems;
  AppendHestraHeader(frame, static_cast<std::uint32_t>(systemId), 0, command);
  AppendBe32(frame, word);
  AppendCodedItems(frame, items);
  return true;
}

bool BuildHestraParamFrame2(CUBE_BYTES& frame, std::int32_t systemId, std::uint32_t word,
                            const CUBE_KEYED_ITEM_MAP& items) {
  AppendHestraHeader(frame, static_cast<std::uint32_t>(systemId), 0, HESTRA_COMMAND::kKeyedItems);
  AppendBe32(frame, word);
  AppendBe32(frame, static_cast<std::uint32_t>(items.size()));
  // The pair key sorts by key first and sub-key second, so (1, 9) is sent before (2, 0).
  for (const auto& [key, bytes] : items) {
    AppendBe32(frame, key.first);
    AppendBe16(frame, key.second);
    AppendItem(frame, bytes);
  }
  return true;
}

void BuildPowerFrame(std::int32_t systemId, std::uint32_t value, const CUBE_ITEM_MAP& items, CUBE_BYTES& frame) {
  AppendHestraHeader(frame, static_cast<std::uint32_t>(systemId), 0, HESTRA_COMMAND::kPowerItems);
  AppendBe32(frame, value);
  // The time-out word is fixed here and sits between the power value and the item count.
  AppendBe32(frame, hestra_frame::kDefaultWord);
  AppendCodedItems(frame, items);
}

CUBE_BYTES BuildHestraDataFrame(std::int32_t systemId, std::uint16_t unitAddress, std::uint32_t word,
                                std::span<const std::uint8_t> data) {
  CUBE_BYTES frame;
  AppendHestraHeader(frame, static_cast<std::uint32_t>(systemId), unitAddress, HESTRA_COMMAND::kUnitData);
  AppendBe32(frame, word);
  AppendItem(frame, data);
  return frame;
}

CUBE_BYTES BuildHestraQueryFrame() { return HeaderOnly(HESTRA_COMMAND::kServiceQuery); }

CUBE_BYTES BuildHestraSystemListFrame() { return HeaderOnly(HESTRA_COMMAND::kSystemList); }

CUBE_BYTES BuildHestraRegistrationFrame(std::int32_t systemId, std::span<const std::uint16_t> unitAddresses) {
  // The header keeps system id 0 and the real id opens the body. Two unit addresses give 10 + 4 +
  // 4 + 4 = 22 bytes.
  CUBE_BYTES frame = HeaderOnly(HESTRA_COMMAND::kRegisterSystem);
  AppendBe32(frame, static_cast<std::uint32_t>(systemId));
  AppendBe32(frame, static_cast<std::uint32_t>(unitAddresses.size()));
  for (const std::uint16_t address : unitAddresses) AppendBe16(frame, address);
  return frame;
}

CUBE_BYTES PrefixHestraFrame(std::span<const std::uint8_t> frame) {
  CUBE_BYTES prefixed;
  prefixed.reserve(hestra_frame::kPrefixSize + frame.size());
  AppendItem(prefixed, frame);
  return prefixed;
}

bool IsValidHestraLength(std::uint32_t length) { return length >= 1 && length <= hestra_frame::kMaxLength; }

HESTRA_CUT FindHestraFrame(std::span<const std::uint8_t> pending) {
  HESTRA_CUT cut;
  CByteCursor cursor(pending);
  if (!cursor.Be32(cut.length)) return cut;
  // The length is checked before waiting for the body; otherwise a corrupt prefix would leave the
  // caller waiting for bytes that may never come.
  if (!IsValidHestraLength(cut.length)) {
    cut.state = HESTRA_CUT::STATE::kBadLength;
    return cut;
  }
  if (!cursor.Take(cut.length, cut.frame)) return cut;
  cut.state = HESTRA_CUT::STATE::kWhole;
  // With an announced length of 5 and 12 bytes pending, 9 are consumed and 3 remain for the next
  // call. In the other states consumed stays 0.
  cut.consumed = cursor.Position();
  return cut;
}

std::optional<std::int32_t> ReadRegistrationStatus(std::span<const std::uint8_t> reply) {
  try {
    return static_cast<std::int32_t>(ParseBe32(reply, 0));
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

std::optional<HESTRA_REQUEST> ParseHestraRequest(std::span<const std::uint8_t> frame) {
  HESTRA_REQUEST request;
  CByteCursor cursor(frame);
  if (!cursor.Be32(request.systemId) || !cursor.Be16(request.unitAddress) || !cursor.Be32(request.command)) {
    return std::nullopt;
  }
  // The command stays a raw number, so an unknown one still parses and the caller must check it. A
  // header-only request gets an empty body.
  request.body = frame.subspan(cursor.Position());
  return request;
}

bool ParseRegistrationBody(std::span<const std::uint8_t> body, std::int32_t& systemId,
                           std::vector<std::uint16_t>& unitAddresses) {
  CByteCursor cursor(body);
  std::uint32_t system = 0;
  std::uint32_t count = 0;
  // The remaining bytes must match the count exactly, so short and overlong lists both fail.
  // Widening the count before doubling keeps 0x80000001 from wrapping to 2 where size_t has 64
  // bits.
  if (!cursor.Be32(system) || !cursor.Be32(count) || cursor.Remaining() != std::size_t{count} * 2) return false;
  // The outputs are written only after the check, so a false return leaves the caller's values as
  // they were.
  systemId = static_cast<std::int32_t>(system);
  unitAddresses.clear();
  for (std::uint16_t address = 0; cursor.Be16(address);) unitAddresses.push_back(address);
  return true;
}
