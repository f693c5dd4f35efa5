#include "platform/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// FoldAscii's byte, here where the comparisons below can inline it.
unsigned char FoldedByte(char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// One step of UTF-8 decoding. An invalid sequence is consumed as its maximal ill-formed subpart (the
// Unicode standard's recommended practice), so every bad stretch costs exactly one replacement.
struct Utf8Step {
  char32_t codePoint;
  std::size_t length;
  bool valid;
};

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

Utf8Step DecodeUtf8At(std::string_view text, std::size_t pos) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byteAt(pos);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t length = 0;
  char32_t codePoint = 0;
  // The allowed range of the second byte excludes overlong forms, surrogates and values above U+10FFFF.
  unsigned char secondMin = 0x80;
  unsigned char secondMax = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) secondMin = 0xA0;
    if (lead == 0xED) secondMax = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) secondMin = 0x90;
    if (lead == 0xF4) secondMax = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }

  std::size_t consumed = 1;
  for (; consumed < length; ++consumed) {
    if (pos + consumed >= text.size()) return {kReplacement, consumed, false};
    const unsigned char b = byteAt(pos + consumed);
    const bool fits = consumed == 1 ? (b >= secondMin && b <= secondMax) : IsContinuation(b);
    if (!fits) return {kReplacement, consumed, false};
    codePoint = (codePoint << 6) | (b & 0x3F);
  }
  return {codePoint, length, true};
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// Whole-text conversion; any unknown encoding, unconvertible or truncated input gives nullopt.
std::optional<std::string> Iconv(std::string_view input, const char* to, const char* from) {
  if (!to || !from) return std::nullopt;
  const iconv_t raw = iconv_open(to, from);
  if (raw == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) return std::nullopt;
  const IconvHandle cd(raw);

  std::string out(input.size() * 2 + 16, '\0');
  std::size_t written = 0;
  // iconv's interface is not const-correct; it only reads the input.
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  bool flushing = false;
  for (;;) {
    char* outPtr = out.data() + written;
    std::size_t outLeft = out.size() - written;
    const std::size_t result =
        flushing ? iconv(cd.get(), nullptr, nullptr, &outPtr, &outLeft) : iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    written = out.size() - outLeft;
    if (result == static_cast<std::size_t>(-1)) {
      if (error != E2BIG) return std::nullopt;
      out.resize(out.size() * 2);
      continue;
    }
    if (flushing) break;
    flushing = true;  // emit any closing shift sequence of stateful encodings
  }
  out.resize(written);
  return out;
}

}  // namespace

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = FoldedByte(a[i]);
    const unsigned char y = FoldedByte(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from) {
  if (from > haystack.size() || needle.size() > haystack.size() - from) return std::string_view::npos;
  if (needle.empty()) return from;
  const std::size_t last = haystack.size() - needle.size();
  // The places of the needle's first letter in either case are found by the library's byte search, so that a
  // text of megabytes without the needle costs a pass at memory speed. Each case keeps its next place.
  const char lower = FoldAscii(needle.front());
  const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
  const auto nextOf = [&](char c, std::size_t pos) {
    const void* found = std::memchr(haystack.data() + pos, c, last + 1 - pos);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data()) : std::string_view::npos;
  };
  std::size_t nextLower = nextOf(lower, from);
  std::size_t nextUpper = upper == lower ? std::string_view::npos : nextOf(upper, from);
  while (nextLower != std::string_view::npos || nextUpper != std::string_view::npos) {
    const std::size_t pos = std::min(nextLower, nextUpper);
    if (CompareNoCase(haystack.substr(pos + 1, needle.size() - 1), needle.substr(1)) == 0) return pos;
    if (pos == last) break;
    if (pos == nextLower) nextLower = nextOf(lower, pos + 1);
    if (pos == nextUpper) nextUpper = nextOf(upper, pos + 1);
  }
  return std::string_view::npos;
}

int CompareLogical(std::string_view a, std::string_view b) {
  // Bytes the two share from the start compare equal, but a digit run compares by value: start at the run
  // the shared bytes end in, if they end in one.
  std::size_t i = 0;
  const std::size_t shared = std::min(a.size(), b.size());
  while (i < shared && a[i] == b[i]) ++i;
  while (i > 0 && IsDigit(a[i - 1])) --i;
  std::size_t j = i;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Compare the runs by value without converting them: skip leading zeros, then the longer run of
      // significant digits is larger, else the first differing digit decides.
      std::size_t endA = i;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      std::size_t endB = j;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      while (i < endA && a[i] == '0') ++i;
      while (j < endB && b[j] == '0') ++j;
      const std::size_t lengthA = endA - i;
      const std::size_t lengthB = endB - j;
      if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
      for (; i < endA; ++i, ++j) {
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
      }
      continue;
    }
    // A digit run against another byte: the run's first digit stands for the run. Since the other byte is
    // no digit, every run falls on the same side of it, which keeps the order transitive.
    const unsigned char x = FoldedByte(a[i]);
    const unsigned char y = FoldedByte(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string LogicalSortKey(std::string_view text) {
  std::string key;
  key.reserve(text.size() + 2);
  AppendLogicalSortKey(key, text);
  return key;
}

void AppendLogicalSortKey(std::string& key, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i])) {
      key += static_cast<char>(FoldedByte(text[i++]));
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    while (i < end && text[i] == '0') ++i;
    const std::size_t length = end - i;
    // A digit run: first a digit byte, which against a byte that is no digit decides as the run's own first
    // digit would; then the number of significant digits in an order-keeping form (one byte below 255,
    // else 255 and four bytes), then the digits themselves.
    key += '0';
    if (length < 255) {
      key += static_cast<char>(length);
    } else {
      key += static_cast<char>(255);
      for (int shift = 24; shift >= 0; shift -= 8) key += static_cast<char>((length >> shift) & 0xFF);
    }
    key.append(text.substr(i, length));
    i = end;
  }
}

bool AppendLogicalKeyPrefix(std::string& key, std::string_view text) {
  if (text.size() <= kLogicalKeyPrefixBytes) {
    AppendLogicalSortKey(key, text);
    return true;
  }
  // A digit run keys by its whole length: a cut inside one would key another number.
  std::size_t cut = kLogicalKeyPrefixBytes;
  if (IsDigit(text[cut])) {
    while (cut > 0 && IsDigit(text[cut - 1])) --cut;
  }
  AppendLogicalSortKey(key, text.substr(0, cut));
  return false;
}

int CompareLogicalKeyed(const LOGICAL_KEYED_TEXT& a, const LOGICAL_KEYED_TEXT& b) {
  const std::size_t shared = std::min(a.key.size(), b.key.size());
  if (const int c = a.key.substr(0, shared).compare(b.key.substr(0, shared)); c != 0) return c < 0 ? -1 : 1;
  // One key is a prefix of the other. A whole key that is shorter, or as long as a cut one, comes first: the
  // cut text's whole key goes on beyond it.
  if (a.whole && b.whole) return a.key.size() == b.key.size() ? 0 : (a.key.size() < b.key.size() ? -1 : 1);
  if (a.whole && a.key.size() <= b.key.size()) return -1;
  if (b.whole && b.key.size() <= a.key.size()) return 1;
  return CompareLogical(a.text, b.text);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Step step = DecodeUtf8At(utf8, pos);
    pos += step.length;
    if (step.codePoint >= 0x10000) {
      const char32_t v = step.codePoint - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(step.codePoint);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::string Utf8ToUtf16LeBytes(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  std::string out;
  out.reserve(units.size() * 2);
  for (const char16_t unit : units) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

std::string Utf16LeBytesToUtf8(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  std::string out = Utf16ToUtf8(units);
  if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = DecodeUtf8At(text, pos);
    if (!step.valid) return false;
    pos += step.length;
  }
  return true;
}

std::optional<std::string> LegacyToUtf8(std::string_view bytes, const char* codePage) {
  return Iconv(bytes, "UTF-8", codePage);
}

std::optional<std::string> Utf8ToLegacy(std::string_view utf8, const char* codePage) {
  // Checked here so that no decoder's leniency lets bad input through as something else.
  if (!IsValidUtf8(utf8)) return std::nullopt;
  return Iconv(utf8, codePage, "UTF-8");
}

std::size_t CodePointCount(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++count) pos += DecodeUtf8At(utf8, pos).length;
  return count;
}

std::string_view CutToCodePoints(std::string_view utf8, std::size_t maxCodePoints) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < maxCodePoints && pos < utf8.size(); ++count) {
    pos += DecodeUtf8At(utf8, pos).length;
  }
  return utf8.substr(0, pos);
}

std::string_view CutToBytes(std::string_view utf8, std::size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t next = pos + DecodeUtf8At(utf8, pos).length;
    if (next > maxBytes) break;
    pos = next;
  }
  return utf8.substr(0, pos);
}

}  // namespace platform
