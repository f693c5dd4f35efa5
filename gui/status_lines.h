#pragma once
// A pane of the main window's status bar that shows a label of lines (the problems reported, the devices
// that do not work) in a fixed height: each line wraps to the pane's width, so that it reads whole where the
// operator looks, and the rows beyond the height scroll, with a scroll bar that says so, so that however
// many are told nothing above the status bar moves under the operator's pointer. Its lines can be selected
// and copied (Ctrl+C, or Copy in the menu of a right click): some carry the command a technician runs to mend
// the fault, which is pasted, not typed.
#include <QPoint>
#include <QRect>
#include <QScrollArea>

class QLabel;

class CStatusLines : public QScrollArea {
 public:
  // Takes lines as its own and wraps them; its lines start at the top, as many rows as visibleLines show at
  // once, and its end stays in view until KeepLineInView names another line.
  CStatusLines(QLabel* lines, int visibleLines, QWidget* parent = nullptr);

  // The height that shows visibleLines rows of the label's font.
  int LinesHeight() const;
  // Where the label's line (counted from 0 between its '\n's) lies in the label, over all its wrapped rows.
  QRect LineRect(int line) const;
  // Keeps the label's line in view, also as the label grows later; kLastLine keeps its end in view.
  static constexpr int kLastLine = -1;
  void KeepLineInView(int line);

 private:
  void ScrollToKeptLine();
  // The menu of a right click at the point of the label.
  void OfferCopy(const QPoint& at);

  QLabel* lines_;
  int visibleLines_;
  int keptLine_ = kLastLine;
};
