#pragma once
// Text helpers. Text is UTF-8 in std::string everywhere inside the program; other encodings exist only at
// the boundaries that need them (UTF-16LE wire and file formats, the legacy code page).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// ASCII-only case folding, as SQLite's NOCASE: bytes >= 0x80 compare as they are.
char FoldAscii(char c);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
int CompareNoCase(std::string_view a, std::string_view b);  // <0, 0, >0
bool EqualsNoCase(std::string_view a, std::string_view b);
// Position of the first case-blind occurrence of needle at or after from, or npos.
std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// Natural ("logical") order: runs of ASCII digits compare by value, the rest by case-folded bytes.
// A strict weak order; texts that differ only in leading zeros or case compare equal here.
int CompareLogical(std::string_view a, std::string_view b);
struct LogicalLess {
  bool operator()(std::string_view a, std::string_view b) const { return CompareLogical(a, b) < 0; }
};
// A key whose plain byte order (unsigned bytes, a prefix first) is the natural order of the texts: keys
// compare as CompareLogical compares their texts, equal for texts it finds equal. Sorting many texts by
// keys made once costs far less than comparing the texts themselves again and again.
std::string LogicalSortKey(std::string_view text);
// The same key appended to key, for keys that share one buffer.
void AppendLogicalSortKey(std::string& key, std::string_view text);

// Keys of texts of any length, so that a name of megabytes costs an order what its first characters cost:
// AppendLogicalKeyPrefix appends the key of at most kLogicalKeyPrefixBytes of the text, ended where a whole
// key's part ends (never inside a digit run), which is a prefix of LogicalSortKey(text); it returns whether
// that is the whole key. CompareLogicalKeyed orders two texts by such keys as CompareLogical orders them, and
// reads the texts themselves only when the keys cannot tell (both cut, the one a prefix of the other).
inline constexpr std::size_t kLogicalKeyPrefixBytes = 1024;
bool AppendLogicalKeyPrefix(std::string& key, std::string_view text);
struct LOGICAL_KEYED_TEXT {
  std::string_view key;  // as AppendLogicalKeyPrefix made it
  bool whole = true;     // what it returned
  std::string_view text;
};
int CompareLogicalKeyed(const LOGICAL_KEYED_TEXT& a, const LOGICAL_KEYED_TEXT& b);

// UTF-8 <-> UTF-16. Invalid input (bad or truncated sequences, overlong forms, surrogates encoded in UTF-8,
// lone surrogates in UTF-16) becomes U+FFFD, one per maximal bad subsequence of UTF-8 (the Unicode standard's
// practice) and one per lone surrogate; conversion never fails.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The same over little-endian byte strings (a trailing odd byte becomes U+FFFD).
std::string Utf8ToUtf16LeBytes(std::string_view utf8);
std::string Utf16LeBytesToUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view text);

// Legacy (ANSI/OEM) code page <-> UTF-8 through iconv. nullopt when the code page is unknown or the
// input cannot be converted.
inline constexpr const char* kDefaultCodePage = "GBK";
std::optional<std::string> LegacyToUtf8(std::string_view bytes, const char* codePage = kDefaultCodePage);
std::optional<std::string> Utf8ToLegacy(std::string_view utf8, const char* codePage = kDefaultCodePage);

// Lengths "in characters" count code points (a bad UTF-8 stretch counts as the one U+FFFD it decodes to);
// cuts fall on code-point boundaries only.
std::size_t CodePointCount(std::string_view utf8);
std::string_view CutToCodePoints(std::string_view utf8, std::size_t maxCodePoints);
std::string_view CutToBytes(std::string_view utf8, std::size_t maxBytes);

}  // namespace platform
