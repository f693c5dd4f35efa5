/*
 * Converts cell positions, version numbers and legacy 8-bit strings to and from text, and picks
 * localised unit texts. The parsers check only the separators and take the leading integer of each
 * part. Three version writers read the same bytes differently, as decimal numbers, hexadecimal
 * numbers or characters, so they are not interchangeable. A localised text is found by turning the
 * environment's locale into a row and then indexing that row's table.
 */
#include "unitproto/cube_text.h"

#include <cstdlib>

#include "core/string_utils.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Rows 1 and 2 are the same texts.
constexpr std::string_view kChineseTexts[kLocalizedCubeTextCount] = {
    "R/MIN",          "℃",            "H",            "4K3D",         "3D主控_主_DRGB", "3D主控_主_4K",
    "3D主控_主_3D",   "3D主控_备_DRGB", "3D主控_备_4K", "3D主控_备_3D", "3D主控_LOOP"};
// Must stay parallel to the Chinese table, since one index serves both.
constexpr std::string_view kOtherTexts[kLocalizedCubeTextCount] = {
    "R/MIN", "℃", "H", "4K3D", "3DM_M_DRGB", "3DM_M_4K", "3DM_M_3D", "3DM_B_DRGB", "3DM_B_4K", "3DM_B_3D",
    "3DM_LOOP"};

// Two digits are a minimum: 7 gives "07", 123 stays "123".
std::string TwoDigits(unsigned value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Only the low 8 bits survive, so "300" becomes 44.
std::uint8_t LowByte(std::string_view text) { return static_cast<std::uint8_t>(ParseLeadingInt(text)); }

void AppendHex(unsigned value, std::string& text, bool twoDigits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Without twoDigits, 5 gives "5" and 0x1f gives "1f"; bits above the low eight are dropped.
  if (twoDigits || value >= 16) text += kDigits[(value >> 4) & 0xF];
  text += kDigits[value & 0xF];
}

int InterfaceLanguageRow() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable that is set and not empty decides, whatever its language; an empty one
    // counts as unset.
    if (value && *value) return LocalizedTextRowForLocale(value);
  }
  return LocalizedTextRowForLocale("");
}

}  // namespace

std::string FormatCubePosition(unsigned a, unsigned b) { return TwoDigits(a) + "-" + TwoDigits(b); }

bool ParseCubePosition(std::string_view text, int& first, int& second) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return false;
  first = ParseLeadingInt(text.substr(0, dash));
  // Later dashes end the second number: "3-12-5" gives 3 and 12.
  second = ParseLeadingInt(text.substr(dash + 1));
  return true;
}

bool ParseVersionText(std::string_view text, CUBE_VERSION_BYTES& bytes) {
  if (text.empty()) {
    bytes = {0, 0, 0};
    return true;
  }
  const std::size_t firstDot = text.find('.');
  if (firstDot == std::string_view::npos) return false;
  const std::string_view rest = text.substr(firstDot + 1);
  const std::size_t secondDot = rest.find('.');
  if (secondDot == std::string_view::npos) return false;
  bytes = {LowByte(text.substr(0, firstDot)), LowByte(rest.substr(0, secondDot)), LowByte(rest.substr(secondDot + 1))};
  return true;
}

std::string FormatVersionText(const CUBE_VERSION_BYTES& bytes) {
  return std::to_string(bytes[0]) + "." + TwoDigits(bytes[1]) + "." + TwoDigits(bytes[2]);
}

void AppendVersionChars(const CUBE_VERSION_BYTES& bytes, std::string& text) {
  for (std::uint8_t byte : bytes) {
    if (byte == 0) return;
    if (byte < 0x80) {
      text += static_cast<char>(byte);
      continue;
    }
    const char single = static_cast<char>(byte);
    // Each high byte is decoded by itself, so two bytes that form one double-byte character are
    // not joined here, unlike in LegacyBytesText.
    const auto decoded = platform::LegacyToUtf8(std::string_view(&single, 1));
    text += decoded && !decoded->empty() ? std::string_view(*decoded) : kReplacement;
  }
}

std::string LegacyBytesText(std::span<const std::uint8_t> bytes) {
  std::string raw;
  for (const std::uint8_t byte : bytes) {
    if (byte == 0) break;
    raw += static_cast<char>(byte);
  }
  bool ascii = true;
  for (const char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return raw;
  // The whole text is converted at once so that multi-byte characters stay together; the byte-wise
  // fallback runs only if this fails.
  if (auto decoded = platform::LegacyToUtf8(raw)) return std::move(*decoded);
  std::string text;
  for (const char c : raw) {
    if (static_cast<unsigned char>(c) < 0x80) {
      text += c;
    } else {
      text += kReplacement;
    }
  }
  return text;
}

void FormatVersionHex(const CUBE_VERSION_BYTES& bytes, std::string& text) {
  AppendHex(bytes[0], text, false);
  text += '.';
  AppendHex(bytes[1], text, true);
  text += '.';
  AppendHex(bytes[2], text, true);
}

int LocalizedTextRowForLocale(std::string_view locale) {
  const std::size_t languageEnd = locale.find_first_of("_.@");
  const std::string_view language = locale.substr(0, languageEnd);
  if (platform::ToLowerAscii(language) != "zh") return 2;
  std::string_view territory;
  // Only an underscore introduces a territory. "zh_CN.UTF-8" is cut to "CN" and gives row 0, while
  // "zh" and "zh.UTF-8" leave it empty and give row 1.
  if (languageEnd != std::string_view::npos && locale[languageEnd] == '_') {
    territory = locale.substr(languageEnd + 1);
    territory = territory.substr(0, territory.find_first_of(".@"));
  }
  return platform::ToUpperAscii(territory) == "CN" ? 0 : 1;
}

std::string_view LocalizedCubeText(int row, int index) {
  if (index < 0 || index >= kLocalizedCubeTextCount) return {};
  // Any row other than 0 uses the second table, so the row needs no range check.
  return row == 0 ? kChineseTexts[index] : kOtherTexts[index];
}

std::string GetLocalizedCubeText(int index) {
  // Initialised once, on the first call; later changes to the environment have no effect on the
  // row.
  static const int row = InterfaceLanguageRow();
  return std::string(LocalizedCubeText(row, index));
}
