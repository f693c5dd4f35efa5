#pragma once
// The frame of a rubber band, drawn over everything its parent shows (window children included) while the
// operator stretches it. It takes no mouse input.
#include <QWidget>

#include "gui/pixel_rect.h"

class CDragFrameOverlay : public QWidget {
 public:
  explicit CDragFrameOverlay(QWidget& parent);
  // Shows the frame of a rectangle in the parent's coordinates (normalised here), or hides it.
  void ShowFrame(const PIXEL_RECT& frame);
  void HideFrame();
  const PIXEL_RECT& Frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PIXEL_RECT frame_;
};
