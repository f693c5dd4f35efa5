/*
 * Turns sets of signal types into list text and typed channel numbers into integers.
 */
#include "gui/channel_text.h"

#include <charconv>
#include <limits>

#include "core/vocabularies.h"

std::string FormatChannelKinds(const NumberSet& kinds) {
  std::string text;
  for (const std::int32_t kind : kinds) {
    if (!text.empty()) text += '/';
    text += SignalTypeToText(kind);
  }
  return text;
}

std::optional<std::int32_t> ParseChannelNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  text.remove_prefix(start);
  if (text.empty()) return 0;
  if (text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12 " and "12a" stop short of the end and are refused, as is a lone "+"; blanks are skipped in
  // front only, so a text of nothing but blanks has already given 0.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}
