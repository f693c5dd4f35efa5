#pragma once
// Uniform item sizes for the resource lists: every item takes one size, chosen so that the names show
// whole up to a widest item; longer names are elided by the painting and show whole as a tool tip. A
// list of 50,000 names then lays out without measuring each one.
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

class QFontMetrics;

class CUniformItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // An invalid size lets every item take its own size.
  void SetItemSize(QSize size) { size_ = size; }
  QSize ItemSize() const { return size_; }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // What the item needs to show its text whole.
  QSize WholeSize(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index);
  }

 private:
  QSize size_;
};

// The positions of at most count of the UTF-8 texts textAt(0) .. textAt(textCount - 1) that are likely the
// widest, widest first, told apart by the sum of their characters' advances in the font (no shaping: cheap
// enough for every text of a long list; a text of ASCII only is summed from its bytes, unconverted).
std::vector<std::size_t> LikelyWidestTexts(const QFontMetrics& metrics, std::size_t textCount,
                                           const std::function<std::string_view(std::size_t)>& textAt,
                                           std::size_t count);
