/*
 * Draws a rubber band frame on a transparent child widget laid over its parent.
 */
#include "gui/drag_frame_overlay.h"

#include <QPainter>

CDragFrameOverlay::CDragFrameOverlay(QWidget& parent) : QWidget(&parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  hide();
}

void CDragFrameOverlay::ShowFrame(const PIXEL_RECT& frame) {
  frame_ = frame.Normalized();
  // Covering the whole parent makes both coordinate systems equal, so the frame needs no
  // conversion when painted.
  setGeometry(parentWidget()->rect());
  raise();
  show();
  update();
}

void CDragFrameOverlay::HideFrame() {
  frame_ = {};
  hide();
}

void CDragFrameOverlay::paintEvent(QPaintEvent*) {
  if (frame_.Width() <= 0 || frame_.Height() <= 0) return;
  QPainter painter(this);
  // drawRect with a one-pixel pen covers one pixel more than the given size; width 10 is passed as
  // 9 to fill 10 columns.
  const QRect outline(frame_.left, frame_.top, frame_.Width() - 1, frame_.Height() - 1);
  // Alternate black and white pixels, so that the frame shows on any picture.
  painter.setPen(QPen(Qt::white, 0, Qt::SolidLine));
  painter.drawRect(outline);
  painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
  painter.drawRect(outline);
}
