/*
 * Reads typed decimal numbers strictly: blanks are trimmed, a sign is taken off for signed
 * numbers, and the remaining digits are parsed in 64 bits before the range is checked.
 */
#include "gui/dialogs/number_text.h"

#include <charconv>
#include <limits>

namespace {

std::string_view TrimNumberBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits only, at least one; from_chars alone would also take a prefix of the text.
template <typename Number>
std::optional<Number> ParseWholeDigits(std::string_view digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  // This also refuses a second sign: "+-5" arrives here as "-5", which from_chars alone would
  // accept.
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // The wider type lets the sign be applied before the range check: "-2147483648" arrives as
  // 2147483648, too big for 32 bits until negated.
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < std::numeric_limits<Number>::min() || value > std::numeric_limits<Number>::max()) return std::nullopt;
  return static_cast<Number>(value);
}

}  // namespace

std::optional<std::int32_t> ParseSignedDecimal(std::string_view text) {
  text = TrimNumberBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  return ParseWholeDigits<std::int32_t>(text, negative);
}

std::optional<std::uint32_t> ParseUnsignedDecimal(std::string_view text, std::uint32_t minimum,
                                                  std::uint32_t maximum) {
  // No sign is taken off here, so even "+5" is refused.
  const auto value = ParseWholeDigits<std::uint32_t>(TrimNumberBlanks(text), false);
  if (!value || *value < minimum || *value > maximum) return std::nullopt;
  return value;
}
