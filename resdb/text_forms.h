#pragma once
// How sets and lists of small values are written into text columns: each value followed by "/" (rectangles
// also separate their numbers by ","). Readers skip empty pieces and add to the container they are given.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "core/number_set.h"

namespace resdb {
// Signal-type names ("VIDEO/HDMI/"); an unknown name reads as 0.
std::string SignalTypesToText(const NumberSet& kinds);
void TextToSignalTypes(std::string_view text, NumberSet& kinds);

// Decimal numbers ("1/2/5/"); a piece without leading digits reads as 0.
std::string NumbersToText(const NumberSet& numbers);
void TextToNumbers(std::string_view text, NumberSet& numbers);

// Unsigned decimal numbers ("3/12/").
std::string UIntsToText(const std::set<std::uint32_t>& numbers);
void TextToUInts(std::string_view text, std::set<std::uint32_t>& numbers);

// Weekday names ("Mon/Wed/"); a piece that names no weekday is skipped.
std::string WeekToText(const std::set<std::int32_t>& week);
void WeekFromText(std::string_view text, std::set<std::int32_t>& week);

// Window-type names ("WT_LSP/WT_DAP/"); a code without a name writes "WT_NONE", an unknown name reads 0.
std::string WindowTypesToText(const std::set<std::int32_t>& types);
void TextToWindowTypes(std::string_view text, std::set<std::int32_t>& types);

// Rectangles "left,top,width,height,/"; a rectangle without width or height is dropped when read.
std::string RectsToText(const std::vector<WND_RECT>& rects);
void TextToRects(std::string_view text, std::vector<WND_RECT>& rects);

// The pieces of text between separators (any character of separators), empty pieces skipped.
std::vector<std::string_view> SplitPieces(std::string_view text, std::string_view separators);
// Leading blanks, an optional sign, decimal digits; stops at the first other character; 0 without digits.
std::int64_t LeadingDecimal(std::string_view text);
}  // namespace resdb
