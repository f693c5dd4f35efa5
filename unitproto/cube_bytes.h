#pragma once
// Byte lists of unit commands and replies, with the fixed-width writers and a reading cursor that every
// builder and reply reader of the protocol lines shares. The cursor never reads past its bytes: a read that
// does not fit fails and leaves the cursor where it was.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using CUBE_BYTES = std::vector<std::uint8_t>;

void AppendBytes(CUBE_BYTES& to, std::span<const std::uint8_t> bytes);
void AppendBe16(CUBE_BYTES& to, std::uint16_t value);
void AppendBe32(CUBE_BYTES& to, std::uint32_t value);
void AppendLe16(CUBE_BYTES& to, std::uint16_t value);
void AppendLe32(CUBE_BYTES& to, std::uint32_t value);

class CByteCursor {
 public:
  explicit CByteCursor(std::span<const std::uint8_t> bytes, std::size_t at = 0)
      : bytes_(bytes), at_(at <= bytes.size() ? at : bytes.size()) {}

  std::size_t Position() const { return at_; }
  std::size_t Remaining() const { return bytes_.size() - at_; }

  bool Skip(std::size_t count);
  bool U8(std::uint8_t& value);
  bool Le16(std::uint16_t& value);
  bool Le32(std::uint32_t& value);
  bool Be16(std::uint16_t& value);
  bool Be32(std::uint32_t& value);
  // The next count bytes (within the cursor's bytes).
  bool Take(std::size_t count, std::span<const std::uint8_t>& bytes);

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_;
};
