/*
 * Formats a number without regard to locale: 255 gives "0xff".
 */
#include "devctrl/hex_text.h"

#include <charconv>

std::string HexText(std::uint64_t value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  return "0x" + std::string(digits, end);
}
