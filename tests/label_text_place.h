#pragma once
// Where a selectable label draws a place of its text, read from the document it lays its text out and draws it
// with (a label whose text cannot be selected draws plain text without one): what a test aims the pointer at to
// select part of a line as the operator sees it.
#include <QLabel>
#include <QPoint>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>

namespace label_text {

// The point between the characters before and at position of the label's text (counted as QString counts,
// its '\n's included), halfway down its row, in the label's coordinates; none when the label has no such
// place or lays its text out without a document.
inline std::optional<QPoint> Place(const QLabel& label, int position) {
  const auto* document = label.findChild<const QTextDocument*>();
  if (!document || position < 0 || position > label.text().size()) return std::nullopt;
  const QTextBlock block = document->findBlock(position);
  const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
  const int inBlock = position - block.position();
  const QTextLine row = layout ? layout->lineForTextPosition(inBlock) : QTextLine();
  if (!row.isValid()) return std::nullopt;
  // The label draws the document from its contents' corner (it has no margin and no indent, and its text is
  // aligned at the top).
  const QPointF at = layout->position() + QPointF(row.cursorToX(inBlock), row.y() + row.height() / 2);
  return label.contentsRect().topLeft() + at.toPoint();
}

}  // namespace label_text
