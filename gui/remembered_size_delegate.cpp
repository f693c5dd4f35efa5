/*
 * Answers an item's size from a cache keyed by text and features, and asks the style only on a
 * miss.
 */
#include "gui/remembered_size_delegate.h"

#include <QApplication>
#include <QStyle>

QSize CRememberedSizeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // An explicit size from the model takes precedence and is not cached.
  if (index.data(Qt::SizeHintRole).isValid()) return QStyledItemDelegate::sizeHint(option, index);
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  QStyle* style = item.widget ? item.widget->style() : QApplication::style();
  const MEASURE measure{style, item.font, item.rect.size(), item.decorationSize, item.decorationPosition, item.direction};
  // Cached sizes hold for one set of measuring conditions, so a changed font or width drops them
  // all.
  if (!(measure == measure_)) {
    measure_ = measure;
    sizes_.clear();
  }
  const std::pair<QString, int> key{item.text, static_cast<int>(item.features)};
  if (const auto found = sizes_.constFind(key); found != sizes_.constEnd()) return *found;
  const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), item.widget);
  sizes_.insert(key, size);
  return size;
}
