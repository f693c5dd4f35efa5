/*
 * Paints one window of the wall and passes the mouse clicks it handles to the view. SetWindow
 * stores the record and looks up its signal, then asks for a repaint; DrawWindow reads both,
 * together with the view's current selection. ForwardClick moves that selection to this child
 * before it queues the view's handler, so the handler runs with this child selected. The tracker's
 * rectangle is set during painting and used again for the cursor when the mouse moves.
 */
#include "gui/wall_window.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include "core/shown_name.h"
#include "core/type_codes.h"
#include "core/window_records.h"
#include "gui/resource_functions.h"
#include "gui/resource_images.h"
#include "gui/wall_view.h"

namespace {
constexpr QRgb kEmptyColour = 0xfff5f6f7;
constexpr int kTextIndent = 20;
}  // namespace

CZEMBWnd::CZEMBWnd(CZEMBView& view) : QWidget(&view), view_(view) {
  tracker_.style = CRectTracker::kResizeInside;
  // Qt does not clear the background of an opaque widget, so DrawWindow has to fill the area
  // itself: one fill without a record, title strip plus body with one.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, move events arrive only while a button is held, and the cursor would not
  // change on hovering.
  setMouseTracking(true);
}

CZEMBWnd::~CZEMBWnd() = default;

void CZEMBWnd::SetWindow(std::shared_ptr<LORQ_WINDOW> window) {
  window_ = std::move(window);
  if (window_) {
    for (const SPATH_ROAD& road : window_->spathroad) {
      // Each road overwrites signal_, so when no road's source is known it ends up empty and the
      // title strip shows neither icon nor name.
      signal_ = view_.Services().resources->GetResource(road.src.type, road.src.oid);
      if (signal_) break;
    }
  }
  update();
}

std::int32_t CZEMBWnd::WndId() const { return window_ ? window_->handle : -1; }
std::int32_t CZEMBWnd::WndKind() const { return window_ ? window_->type : 0; }

QColor CZEMBWnd::BodyColour(std::int32_t kind) {
  switch (kind) {
    case wndtype::kLsp: return QColor(100, 149, 237);
    case wndtype::kDsp: return QColor(255, 127, 80);
    case wndtype::kDnp: return QColor(154, 205, 50);
    case wndtype::kDap: return QColor(205, 133, 63);
    case wndtype::kMDevice: return QColor(188, 143, 143);
    case wndtype::kDvp: return QColor(152, 251, 152);
    case wndtype::kPreview: return QColor(255, 69, 0);
    default: return QColor(230, 230, 250);
  }
}

QColor CZEMBWnd::TitleColour(bool selected) { return selected ? QColor(49, 172, 247) : QColor(190, 228, 252); }

void CZEMBWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawWindow(painter);
}

void CZEMBWnd::DrawWindow(QPainter& painter) {
  const QRect client = rect();
  const bool selected = view_.SelectedChild() == this;
  if (!window_) {
    painter.fillRect(client, QColor::fromRgb(kEmptyColour));
  } else {
    const QRect title(0, 0, client.width(), kTitleHeight);
    painter.fillRect(title, TitleColour(selected));
    if (signal_) {
      const int icon = ResourceIconIndex(signal_);
      if (icon >= 0 && view_.Services().images) painter.drawPixmap(2, 2, view_.Services().images->Image(icon));
      // A strip 120 wide leaves 100 for the text; one 15 wide gives -5, which is raised to 0
      // before the name is elided.
      const QRect textArea = title.adjusted(kTextIndent, 0, 0, 0);
      const QString name = QString::fromStdString(ShownName(signal_->name));
      painter.setPen(Qt::black);
      painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       painter.fontMetrics().elidedText(name, Qt::ElideRight, std::max(textArea.width(), 0)));
    }
    painter.fillRect(QRect(0, kTitleHeight, client.width(), client.height() - kTitleHeight), BodyColour(window_->type));
  }
  if (selected) {
    // Set at each painting while selected, so mouseMoveEvent tests the handles against the size
    // last painted.
    tracker_.rect = PIXEL_RECT::FromQRect(client);
    tracker_.DrawDecoration(painter);
  }
}

void CZEMBWnd::ForwardClick(QMouseEvent* event, void (CZEMBView::*handler)(QPoint)) {
  CZEMBWnd* previous = view_.SelectedChild();
  view_.SetSelectedChild(this);
  // Title colour and handles depend on the selection, so the child losing it must repaint too.
  if (previous && previous != this) previous->update();
  update();
  // Mapped now, while the child is in place: a click at (10, 5) in a child at (200, 100) reaches
  // the view as (210, 105).
  const QPoint point = mapToParent(event->position().toPoint());
  QPointer<CZEMBView> view(&view_);
  // The queued call captures nothing of this child, so the child may be gone by the time it runs.
  QMetaObject::invokeMethod(
      &view_, [view, handler, point] { if (view) (view->*handler)(point); }, Qt::QueuedConnection);
  event->accept();
}

void CZEMBWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    ForwardClick(event, &CZEMBView::OnLButtonDown);
  } else {
    // An ignored mouse event would travel on to the parent widget, so the other buttons are
    // accepted and end here.
    event->accept();
  }
}

void CZEMBWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    ForwardClick(event, &CZEMBView::OnLButtonDblClk);
  } else {
    event->accept();
  }
}

void CZEMBWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    ForwardClick(event, &CZEMBView::OnRButtonUp);
  } else {
    event->accept();
  }
}

void CZEMBWnd::mouseMoveEvent(QMouseEvent* event) {
  std::optional<int> cursor;
  if (view_.SelectedChild() == this) {
    const QPoint p = event->position().toPoint();
    cursor = tracker_.CursorIndexAt(p.x(), p.y());
  }
  // Over its handles the selected window shows the tracker's cursors; elsewhere a window cannot be moved
  // with the mouse, so it keeps the plain cursor rather than the tracker's move cursor.
  if (cursor && *cursor < CRectTracker::kHitMiddle) {
    setCursor(CRectTracker::CursorShape(*cursor));
  } else {
    unsetCursor();
  }
  event->accept();
}
