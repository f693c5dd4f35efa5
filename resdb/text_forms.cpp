/*
 * Converts sets of numbers, type names, weekdays and rectangles to the slash-separated text stored
 * in a column, and back. Writing goes through JoinNames, or a loop of its own for rectangles, and
 * ends each item with a slash; reading splits at the slashes and skips empty pieces, so that last
 * slash adds no item. The readers add to the container they are given and do not empty it first.
 */
#include "resdb/text_forms.h"

#include "core/vocabularies.h"
#include "platform/text.h"

namespace resdb {
namespace {
// Calls visit with each piece of text between separators, empty pieces skipped; no list is built, since
// the port and signal readers split a few short pieces per row.
template <class Visit>
void ForEachPiece(std::string_view text, std::string_view separators, Visit&& visit) {
  std::size_t start = 0;
  // After a final separator start equals the size, which substr still accepts: "1//2/" visits "1"
  // and "2", then ends on an empty piece.
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of(separators, start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (!piece.empty()) visit(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

// Stored lists are written in ascending order, so each value goes in at the end: no search.
template <class Set>
void InsertInOrder(Set& values, typename Set::value_type value) {
  // The end is only a hint to the set: a value out of order still lands in its place and a
  // duplicate is ignored, just with a search.
  values.insert(values.end(), value);
}

template <class Set, class Name>
std::string JoinNames(const Set& values, Name&& name) {
  std::string text;
  for (auto value : values) {
    text += name(value);
    text += '/';
  }
  return text;
}
}  // namespace

// The pieces point into text, so its storage must outlive the returned list.
std::vector<std::string_view> SplitPieces(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  ForEachPiece(text, separators, [&](std::string_view piece) { pieces.push_back(piece); });
  return pieces;
}

// Reads blanks, one sign and then digits, and stops at the first other character: " -12ab" gives
// -12, and text without leading digits gives 0.
std::int64_t LeadingDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Once value reaches 2^40 further digits are passed over, so the multiplication cannot
    // overflow 64 bits however long the text is.
    if (value < (std::int64_t{1} << 40)) value = value * 10 + (text[i] - '0');  // saturates far above 32 bits
  }
  return negative ? -value : value;
}

std::string SignalTypesToText(const NumberSet& kinds) {
  return JoinNames(kinds, [](std::int32_t k) { return SignalTypeToText(k); });
}

void TextToSignalTypes(std::string_view text, NumberSet& kinds) {
  ForEachPiece(text, "/", [&](std::string_view piece) { InsertInOrder(kinds, SignalTypeFromText(piece)); });
}

std::string NumbersToText(const NumberSet& numbers) {
  return JoinNames(numbers, [](std::int32_t n) { return std::to_string(n); });
}

void TextToNumbers(std::string_view text, NumberSet& numbers) {
  ForEachPiece(text, "/", [&](std::string_view piece) {
    InsertInOrder(numbers, static_cast<std::int32_t>(LeadingDecimal(piece)));
  });
}

std::string UIntsToText(const std::set<std::uint32_t>& numbers) {
  return JoinNames(numbers, [](std::uint32_t n) { return std::to_string(n); });
}

void TextToUInts(std::string_view text, std::set<std::uint32_t>& numbers) {
  ForEachPiece(text, "/", [&](std::string_view piece) {
    // The cast keeps the low 32 bits, so "-1" is read as 4294967295.
    InsertInOrder(numbers, static_cast<std::uint32_t>(LeadingDecimal(piece)));
  });
}

std::string WeekToText(const std::set<std::int32_t>& week) {
  return JoinNames(week, [](std::int32_t day) { return WeekdayNames().Text(day); });
}

void WeekFromText(std::string_view text, std::set<std::int32_t>& week) {
  const auto& days = WeekdayNames();
  for (auto piece : SplitPieces(text, "/")) {
    for (const auto& [code, name] : days.Rows()) {
      // Names match without regard to case; a piece that matches no weekday is dropped without an
      // error.
      if (platform::EqualsNoCase(piece, name)) {
        week.insert(code);
        break;
      }
    }
  }
}

std::string WindowTypesToText(const std::set<std::int32_t>& types) {
  return JoinNames(types, [](std::int32_t t) { return WindowTypeToText(t); });
}

void TextToWindowTypes(std::string_view text, std::set<std::int32_t>& types) {
  ForEachPiece(text, "/", [&](std::string_view piece) { InsertInOrder(types, WindowTypeFromText(piece)); });
}

std::string RectsToText(const std::vector<WND_RECT>& rects) {
  std::string text;
  for (const auto& r : rects) {
    // Width and height are written as unsigned, so a width of -1 is stored as 4294967295;
    // TextToRects casts back through the same type and gets -1 again.
    text += std::to_string(r.left) + ',' + std::to_string(r.top) + ',' +
            std::to_string(static_cast<std::uint32_t>(r.width)) + ',' +
            std::to_string(static_cast<std::uint32_t>(r.height)) + ",/";
  }
  return text;
}

void TextToRects(std::string_view text, std::vector<WND_RECT>& rects) {
  for (auto piece : SplitPieces(text, "/")) {
    std::int64_t numbers[4] = {0, 0, 0, 0};
    std::size_t n = 0;
    for (auto number : SplitPieces(piece, ",")) {
      // Numbers after the fourth are ignored, and missing ones stay 0.
      if (n == 4) break;
      numbers[n++] = LeadingDecimal(number);
    }
    const WND_RECT rect{static_cast<std::int32_t>(numbers[0]), static_cast<std::int32_t>(numbers[1]),
                        static_cast<std::int32_t>(static_cast<std::uint32_t>(numbers[2])),
                        static_cast<std::int32_t>(static_cast<std::uint32_t>(numbers[3]))};
    // A rectangle without width or height is left out, which also drops incomplete text:
    // "10,20,30" leaves the height at 0.
    if (rect.width != 0 && rect.height != 0) rects.push_back(rect);
  }
}
}  // namespace resdb
