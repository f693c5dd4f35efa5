/*
 * Turns 16- and 32-bit integers into bytes and back, in either byte order. The append functions
 * grow the caller's list at its end through Store. The cursor's multi-byte reads first claim their
 * bytes with Take and then hand them to Load, so the length check sits in Take alone.
 */
#include "unitproto/cube_bytes.h"

namespace {

// Bytes 12 34 (hex) give 0x1234 high byte first and 0x3412 low byte first. There is no length
// check here: the span must hold at least kBytes.
template <int kBytes>
std::uint32_t Load(std::span<const std::uint8_t> bytes, bool bigEndian) {
  std::uint32_t value = 0;
  for (int i = 0; i < kBytes; ++i) {
    // Widened to unsigned first: a byte of 0x80 or more, shifted by 24 as a promoted int, would
    // reach the sign bit.
    const std::uint32_t byte = bytes[static_cast<std::size_t>(i)];
    value |= byte << (8 * (bigEndian ? kBytes - 1 - i : i));
  }
  return value;
}

template <int kBytes>
void Store(CUBE_BYTES& to, std::uint32_t value, bool bigEndian) {
  for (int i = 0; i < kBytes; ++i) {
    to.push_back(static_cast<std::uint8_t>(value >> (8 * (bigEndian ? kBytes - 1 - i : i))));
  }
}

}  // namespace

void AppendBytes(CUBE_BYTES& to, std::span<const std::uint8_t> bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }
void AppendBe16(CUBE_BYTES& to, std::uint16_t value) { Store<2>(to, value, true); }
void AppendBe32(CUBE_BYTES& to, std::uint32_t value) { Store<4>(to, value, true); }
void AppendLe16(CUBE_BYTES& to, std::uint16_t value) { Store<2>(to, value, false); }
void AppendLe32(CUBE_BYTES& to, std::uint32_t value) { Store<4>(to, value, false); }

bool CByteCursor::Skip(std::size_t count) {
  // Comparing with Remaining() avoids at_ + count, which could wrap for a huge count.
  if (count > Remaining()) return false;
  at_ += count;
  return true;
}

bool CByteCursor::Take(std::size_t count, std::span<const std::uint8_t>& bytes) {
  if (count > Remaining()) return false;
  // A view, not a copy: it lives only as long as the buffer under the cursor.
  bytes = bytes_.subspan(at_, count);
  at_ += count;
  return true;
}

bool CByteCursor::U8(std::uint8_t& value) {
  if (Remaining() < 1) return false;
  value = bytes_[at_++];
  return true;
}

bool CByteCursor::Le16(std::uint16_t& value) {
  std::span<const std::uint8_t> field;
  if (!Take(2, field)) return false;
  value = static_cast<std::uint16_t>(Load<2>(field, false));
  return true;
}

bool CByteCursor::Le32(std::uint32_t& value) {
  std::span<const std::uint8_t> field;
  if (!Take(4, field)) return false;
  value = Load<4>(field, false);
  return true;
}

bool CByteCursor::Be16(std::uint16_t& value) {
  std::span<const std::uint8_t> field;
  if (!Take(2, field)) return false;
  value = static_cast<std::uint16_t>(Load<2>(field, true));
  return true;
}

bool CByteCursor::Be32(std::uint32_t& value) {
  std::span<const std::uint8_t> field;
  if (!Take(4, field)) return false;
  value = Load<4>(field, true);
  return true;
}
