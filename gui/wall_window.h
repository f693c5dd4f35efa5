#pragma once
// The picture of one window open on the wall view's wall: a child of the view over the cells the window
// covers, with the signal's icon and name in a title strip and the window's kind as the colour of its
// body. Every click on it goes to the wall view, which decides what the gesture means.
#include <cstdint>
#include <memory>

#include <QWidget>

#include "core/lorq_resource.h"
#include "gui/pixel_rect.h"
#include "gui/rect_tracker.h"

struct LORQ_WINDOW;
class CZEMBView;

class CZEMBWnd : public QWidget {
 public:
  static constexpr int kTitleHeight = 20;

  explicit CZEMBWnd(CZEMBView& view);
  ~CZEMBWnd() override;

  // Takes the engine's copy of the window and finds its signal: the first road whose source the resource
  // manager knows (a window without roads keeps the signal it had).
  void SetWindow(std::shared_ptr<LORQ_WINDOW> window);
  const std::shared_ptr<LORQ_WINDOW>& Window() const { return window_; }
  const LORQ_RESOURCE_PTR& Signal() const { return signal_; }
  // The window's id, -1 without a window record; its kind, 0 without one.
  std::int32_t WndId() const;
  std::int32_t WndKind() const;

  // Where the window was before the view's first double click widened it; empty otherwise.
  PIXEL_RECT rememberedRect;

  static QColor BodyColour(std::int32_t kind);
  static QColor TitleColour(bool selected);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void DrawWindow(QPainter& painter);
  // Selects this child and hands the click to the view, after this handler has returned.
  void ForwardClick(QMouseEvent* event, void (CZEMBView::*handler)(QPoint));

  CZEMBView& view_;
  std::shared_ptr<LORQ_WINDOW> window_;
  LORQ_RESOURCE_PTR signal_;
  CRectTracker tracker_;
};
