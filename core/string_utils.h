#pragma once
// Small text helpers shared across the program.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The white space of C's isspace in the "C" locale, whatever the locale.
inline bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads a signed decimal number the way option texts have always been read: leading white space and one
// sign are allowed, reading stops at the first other character, no digits give 0. Values beyond the 32-bit
// range are clamped to it.
std::int32_t ParseLeadingInt(std::string_view text);

// The part after the first "|" (node names are a kind prefix, "|" and a name), or the whole text.
std::string_view SkipBarPrefix(std::string_view text);

// The non-empty pieces of text between separators, in order.
std::vector<std::string> SplitNonEmpty(std::string_view text, char separator);

// A heap copy of text, NUL-terminated, for callers behind a plain C interface; DeleteWString frees it and
// clears the pointer.
char* NewWString(std::string_view text);
void DeleteWString(char*& text);
