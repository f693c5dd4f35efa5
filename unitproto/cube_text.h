#pragma once
// Small text routines that the library engine and the protocol objects share: the cell key of a unit
// position, three-part version numbers, and the localised unit texts that readings append to values.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

using CUBE_VERSION_BYTES = std::array<std::uint8_t, 3>;

// Decimal a, "-", decimal b, each with a leading "0" below 10: (3, 12) gives "03-12".
std::string FormatCubePosition(unsigned a, unsigned b);
// False when the text has no "-"; else the leading integers before and after the first "-" (0 without
// digits).
bool ParseCubePosition(std::string_view text, int& first, int& second);

// "major.minor.patch" in text order, each the leading integer of its part cut to 8 bits; an empty text gives
// {0, 0, 0}. False (bytes untouched) when the text has fewer than two "." separators.
bool ParseVersionText(std::string_view text, CUBE_VERSION_BYTES& bytes);
// {1, 2, 30} gives "1.02.30".
std::string FormatVersionText(const CUBE_VERSION_BYTES& bytes);
// Appends the three bytes as characters of the legacy code page (a byte it cannot decode alone becomes
// U+FFFD); a zero byte ends the text.
void AppendVersionChars(const CUBE_VERSION_BYTES& bytes, std::string& text);
// The 8-bit text of a unit's reply: the bytes up to the first zero byte, read in the legacy code page; a
// text the code page cannot read keeps its ASCII bytes and shows U+FFFD for each other byte.
std::string LegacyBytesText(std::span<const std::uint8_t> bytes);
// Appends lower-case hexadecimal: {1, 2, 0x1f} gives "1.02.1f".
void FormatVersionHex(const CUBE_VERSION_BYTES& bytes, std::string& text);

// Localised unit texts: 0 fan speed unit, 1 temperature unit, 2 hour unit, 3 board capability, 4 to 10 the
// names of 3D controller boards. Row 0 is for a simplified-Chinese (PRC) interface, row 1 for another Chinese
// one, row 2 for any other language.
inline constexpr int kLocalizedCubeTextCount = 11;
// The row for a POSIX locale name ("zh_CN.UTF-8" gives 0, "zh_TW" 1, "en_US" or "" 2).
int LocalizedTextRowForLocale(std::string_view locale);
// The text of index in row; empty for an index outside 0 to 10.
std::string_view LocalizedCubeText(int row, int index);
// The text in the row of the user's interface language (LC_ALL, LC_MESSAGES or LANG, read once).
std::string GetLocalizedCubeText(int index);
