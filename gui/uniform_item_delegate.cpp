#include "gui/uniform_item_delegate.h"

#include <QFontMetrics>
#include <QHash>

#include <algorithm>
#include <array>
#include <utility>

QSize CUniformItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return size_.isValid() ? size_ : QStyledItemDelegate::sizeHint(option, index);
}

std::vector<std::size_t> LikelyWidestTexts(const QFontMetrics& metrics, std::size_t textCount,
                                           const std::function<std::string_view(std::size_t)>& textAt,
                                           std::size_t count) {
  // Each advance is asked for when a text first holds the character: asking the font for a character no
  // text holds can load glyphs and query fall-back fonts for nothing.
  constexpr int kUnknown = -1;
  std::array<int, 128> ascii;
  ascii.fill(kUnknown);
  const auto asciiAdvance = [&](unsigned char c) {
    int& known = ascii[c];
    if (known == kUnknown) known = metrics.horizontalAdvance(QChar(c));
    return known;
  };
  QHash<char16_t, int> others;
  const auto advance = [&](QChar c) {
    if (c.unicode() < 128) return asciiAdvance(static_cast<unsigned char>(c.unicode()));
    auto found = others.find(c.unicode());
    if (found == others.end()) found = others.insert(c.unicode(), metrics.horizontalAdvance(c));
    return *found;
  };
  // The widest so far, at most count of them, the narrowest of them first (a heap): a list of a million
  // names keeps sixteen widths, not a million.
  using Width = std::pair<int, std::size_t>;
  const auto wider = [](const Width& a, const Width& b) { return a.first > b.first; };
  std::vector<Width> widest;
  widest.reserve(std::min(count, textCount));
  for (std::size_t i = 0; i < textCount && count > 0; ++i) {
    const std::string_view text = textAt(i);
    int width = 0;
    bool asciiOnly = true;
    for (const char byte : text) {
      const auto code = static_cast<unsigned char>(byte);
      if (code >= 128) {
        asciiOnly = false;
        break;
      }
      width += asciiAdvance(code);
    }
    if (!asciiOnly) {
      // Summed over the name as the items show it converted.
      width = 0;
      for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) width += advance(c);
    }
    if (widest.size() < count) {
      widest.emplace_back(width, i);
      std::push_heap(widest.begin(), widest.end(), wider);
    } else if (width > widest.front().first) {
      std::pop_heap(widest.begin(), widest.end(), wider);
      widest.back() = {width, i};
      std::push_heap(widest.begin(), widest.end(), wider);
    }
  }
  std::sort_heap(widest.begin(), widest.end(), wider);
  std::vector<std::size_t> positions;
  positions.reserve(widest.size());
  for (const Width& entry : widest) positions.push_back(entry.second);
  return positions;
}
