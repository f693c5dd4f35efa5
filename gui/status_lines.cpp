#include "gui/status_lines.h"

#include <QLabel>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>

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

}  // namespace

CStatusLines::CStatusLines(QLabel* lines, int visibleLines, QWidget* parent)
    : QScrollArea(parent), lines_(lines), visibleLines_(visibleLines) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(true);
  viewport()->setAutoFillBackground(false);
  lines_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWidget(lines_);
  setFixedHeight(LinesHeight());
  // The label's new size comes with the layout after its text changed: the line is scrolled to then.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { ScrollToKeptLine(); });
}

int CStatusLines::LinesHeight() const { return LaidOutHeight(lines_->font(), visibleLines_); }

void CStatusLines::KeepLineInView(int line) {
  keptLine_ = line;
  ScrollToKeptLine();
}

void CStatusLines::ScrollToKeptLine() {
  QScrollBar* bar = verticalScrollBar();
  if (keptLine_ == kLastLine) {
    bar->setValue(bar->maximum());
    return;
  }
  // The label's height for its text now, before the layout gives it that height.
  const int count = static_cast<int>(lines_->text().count('\n')) + 1;
  const int spacing = std::max(1, lines_->sizeHint().height() / count);
  ensureVisible(0, lines_->contentsRect().top() + keptLine_ * spacing + spacing / 2, 0, spacing / 2 + 1);
}
