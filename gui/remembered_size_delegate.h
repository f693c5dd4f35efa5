#pragma once
// Item sizes remembered by the text and the option that decide them, for the matrix list's large icons,
// whose word-wrapped names are each laid out to be measured: the window's first show lays the list out
// again after its first resize, and that layout measures nothing the first one did.
#include <QFont>
#include <QHash>

#include <utility>
#include <QSize>
#include <QString>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

class QStyle;

class CRememberedSizeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // What the style's sizeHint gives.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  // Everything besides the text that the style's measure of an item reads.
  struct MEASURE {
    const QStyle* style = nullptr;
    QFont font;
    QSize rect;
    QSize decoration;
    QStyleOptionViewItem::Position decorationPosition = QStyleOptionViewItem::Left;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool operator==(const MEASURE&) const = default;
  };
  mutable MEASURE measure_;
  mutable QHash<std::pair<QString, int>, QSize> sizes_;  // by text and features, for measure_
};
