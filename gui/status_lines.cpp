#include "gui/status_lines.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStringList>

namespace {

// The height of count lines as a label of that font lays them out: a Chinese character, drawn in a fallback
// font, makes a line taller than the label's own font says.
int LaidOutHeight(const QFont& font, int count) {
  QLabel sample;
  sample.setFont(font);
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << QString::fromUtf8("国 Ag");
  sample.setText(lines.join('\n'));
  return sample.sizeHint().height();
}

// The height of text laid out as the label lays its own out, wrapped to its width.
int WrappedHeight(const QLabel& label, const QString& text) {
  if (text.isEmpty()) return 0;
  const int flags = static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
  return label.fontMetrics().boundingRect(QRect(0, 0, label.contentsRect().width(), 1 << 20), flags, text).height();
}

}  // namespace

CStatusLines::CStatusLines(QLabel* lines, int visibleLines, QWidget* parent)
    : QScrollArea(parent), lines_(lines), visibleLines_(visibleLines) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(true);
  viewport()->setAutoFillBackground(false);
  lines_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lines_->setWordWrap(true);
  // Selectable text takes the focus only from a click on it: Tab passes it by, as it did.
  lines_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // A label offers a menu only over a link: the lines offer their own.
  lines_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lines_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OfferCopy(at); });
  setWidget(lines_);
  setFixedHeight(LinesHeight());
  // The label's new size comes with the layout after its text changed: the line is scrolled to then.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { ScrollToKeptLine(); });
}

int CStatusLines::LinesHeight() const { return LaidOutHeight(lines_->font(), visibleLines_); }

QRect CStatusLines::LineRect(int line) const {
  const QStringList all = lines_->text().split('\n');
  if (line < 0 || line >= all.size()) return {};
  // Laid out after the lines before it, the line ends where they all end, and starts its own height above.
  const int bottom = WrappedHeight(*lines_, all.mid(0, line + 1).join('\n'));
  const int top = bottom - WrappedHeight(*lines_, all.at(line));
  const QRect contents = lines_->contentsRect();
  return QRect(contents.left(), contents.top() + top, contents.width(), bottom - top);
}

void CStatusLines::KeepLineInView(int line) {
  keptLine_ = line;
  ScrollToKeptLine();
}

void CStatusLines::OfferCopy(const QPoint& at) {
  auto* menu = new QMenu(lines_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // In the words, and with the keys, of the toolkit's own text menus, in the interface's language.
  const QString copyText = QCoreApplication::translate("QWidgetTextControl", "&Copy") + '\t' +
                           QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText);
  QAction* copy = menu->addAction(copyText, this, [lines = lines_] {
    // The selection separates its lines as a text document does; a terminal takes them apart at '\n'.
    QGuiApplication::clipboard()->setText(lines->selectedText().replace(QChar::ParagraphSeparator, '\n'));
  });
  copy->setObjectName("edit-copy");
  copy->setEnabled(lines_->hasSelectedText());
  menu->popup(lines_->mapToGlobal(at));
}

void CStatusLines::ScrollToKeptLine() {
  QScrollBar* bar = verticalScrollBar();
  if (keptLine_ == kLastLine) {
    bar->setValue(bar->maximum());
    return;
  }
  // The label's lines as its text lays them out at its width now, before the layout gives it their height.
  const QRect kept = LineRect(keptLine_);
  if (kept.isEmpty()) return;
  if (kept.height() > viewport()->height()) {
    bar->setValue(kept.top());  // a line taller than the pane shows from its start
    return;
  }
  ensureVisible(0, kept.center().y(), 0, kept.height() / 2 + 1);
}
