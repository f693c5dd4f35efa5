/*
 * Small text helpers: a number parser that clamps instead of overflowing, two cutters at
 * separators, and a pair that makes and frees character arrays.
 */
#include "core/string_utils.h"

#include <cstring>
#include <limits>

std::int32_t ParseLeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // 2^31, the magnitude of the smallest int32: "-2147483648" comes out exactly, while "2147483648"
  // is clamped to 2147483647.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;  // keeps the accumulator small; clamped below
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(value < kLimit ? value : kLimit - 1);
}

std::string_view SkipBarPrefix(std::string_view text) {
  std::size_t bar = text.find('|');
  // Only the first bar counts: "a|b|c" gives "b|c". The result points into the caller's text.
  return bar == std::string_view::npos ? text : text.substr(bar + 1);
}

std::vector<std::string> SplitNonEmpty(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(separator, begin);
    if (end == std::string_view::npos) end = text.size();
    if (end > begin) pieces.emplace_back(text.substr(begin, end - begin));
    // Steps past the end after the last piece, which ends the loop; ";a;;b" gives "a" and "b".
    begin = end + 1;
  }
  return pieces;
}

// The caller owns the array and frees it with DeleteWString.
char* NewWString(std::string_view text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void DeleteWString(char*& text) {
  delete[] text;
  text = nullptr;
}
