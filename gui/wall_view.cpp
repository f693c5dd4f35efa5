/*
 * Shows one wall: it paints the cells, keeps a child widget over each window's rectangle and takes
 * in engine messages from other threads. Init and SetWall choose the wall record; they and every
 * resize then run LayoutAll, which computes the grid before it places the children from it. The
 * children are held as plain pointers, so RemoveChild takes a child out of the list and the
 * selection before the widget is deleted. A posted message travels inside an event and reaches
 * OnWndMessage through customEvent.
 */
#include "gui/wall_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cstdio>

#include "core/type_codes.h"
#include "core/wall_records.h"
#include "gui/drag_frame_overlay.h"
#include "gui/wall_window.h"
#include "platform/text.h"

namespace {

// A window message on its way to the view's thread; one never delivered is deleted with the event.
class WndMessageEvent : public QEvent {
 public:
  // The type is registered once, on first use. Initialising a local static is thread-safe, which
  // matters because the first caller may be a posting thread.
  static QEvent::Type EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  explicit WndMessageEvent(VMSG_PTR message) : QEvent(EventType()), message(std::move(message)) {}
  VMSG_PTR message;
};

int RunMenu(QMenu& menu, const QPoint& globalPosition) {
  const QAction* chosen = menu.exec(globalPosition);
  // A menu closed without a choice gives a null action, reported as 0; otherwise the command is
  // the number stored in the action's data.
  return chosen ? chosen->data().toInt() : 0;
}

}  // namespace

CZEMBView::CZEMBView(const VIEW_SERVICES& services, QWidget* parent)
    : QWidget(parent), services_(services), dragFrame_(new CDragFrameOverlay(*this)), menuRunner_(RunMenu) {
  rubberBand_.allowInvert = true;
  // Qt no longer clears the background before painting, so DrawGrid must fill the whole view
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAcceptDrops(true);
  setFocusPolicy(Qt::ClickFocus);
}

CZEMBView::~CZEMBView() {
  selectedChild_ = nullptr;
  children_.clear();  // the children are the widget's and go with it
}

void CZEMBView::Init(ISelectedSignalSource* signalSource) {
  signalSource_ = signalSource;
  // The engine of the first wall holds its record, read whole at start: the store need not give it again.
  std::shared_ptr<const WALL_RESOURCE> wall =
      services_.walls->GetWallRecord(services_.resources->FirstResourceOid(restype::kWall));
  // Without a record from either source, wall_ stays as it was.
  if (!wall) wall = RecordCast<WALL_RESOURCE>(services_.resources->FirstResource(restype::kWall));
  if (wall) wall_ = std::move(wall);
  LayoutAll();
  update();
}

void CZEMBView::SetWall(const std::string& wallOid) {
  std::shared_ptr<const WALL_RESOURCE> wall = services_.walls->GetWallRecord(wallOid);
  if (wall) {
    // Setting the same wall again keeps its children but still takes the new record, so changed
    // measures reach the layout below.
    if (!wall_ || !platform::EqualsNoCase(wall_->oid, wall->oid)) RemoveAllChildren();
    wall_ = std::move(wall);
  }
  LayoutAll();
  update();
}

std::string CZEMBView::CurrentWallOid() const { return wall_ ? wall_->oid : std::string(); }

void CZEMBView::LayoutAll() {
  grid_.Layout(wall_.get(), width(), height());
  for (CZEMBWnd* child : children_) PlaceChild(*child);
}

void CZEMBView::PlaceChild(CZEMBWnd& child) {
  // A child without a window, or a grid without cells, gives the zero rectangle, so the child
  // shrinks to nothing but stays in the list.
  const PIXEL_RECT pixels = child.Window() ? grid_.WallRectToPixelRect(child.Window()->wndrect) : PIXEL_RECT{};
  child.setGeometry(pixels.left, pixels.top, std::max(pixels.Width(), 0), std::max(pixels.Height(), 0));
  child.update();
}

void CZEMBView::resizeEvent(QResizeEvent* event) {
  LayoutAll();
  if (dragFrame_->isVisible()) dragFrame_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void CZEMBView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  DrawGrid(painter, event->rect());
}

void CZEMBView::DrawGrid(QPainter& painter, const QRect& area) {
  painter.fillRect(rect(), QColor::fromRgb(kBackgroundColour));
  if (!wall_ || !grid_.HasCells()) return;
  const QFontMetrics metrics = painter.fontMetrics();
  painter.setPen(Qt::black);
  for (std::uint32_t row = 0; row < grid_.Rows(); ++row) {
    for (std::uint32_t column = 0; column < grid_.Columns(); ++column) {
      const QRect cell = grid_.CellRect(row, column).ToQRect();
      if (!cell.intersects(area)) continue;
      // Chequered: cells (0, 0) and (1, 1) are light, (0, 1) and (1, 0) dark.
      painter.fillRect(cell, QColor::fromRgb((row % 2) == (column % 2) ? kLightCellColour : kDarkCellColour));
      if (static_cast<std::int32_t>(column) == selected_.x && static_cast<std::int32_t>(row) == selected_.y) {
        // The black pen must come back after the frame, because the label is drawn with it.
        painter.save();
        painter.setPen(QPen(QColor::fromRgb(kFrameColour), 0));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond the rectangle's size. Without the
        // adjustment it would lie partly in the neighbours, which are painted later and would
        // cover it.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.restore();
      }
      char label[32];
      // Labels count from 1, row first: row 0, column 2 reads "01-03".
      std::snprintf(label, sizeof label, "%.2u-%.2u", row + 1, column + 1);
      painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
                       metrics.elidedText(QString::fromLatin1(label), Qt::ElideRight, cell.width()));
    }
  }
}

CZEMBWnd* CZEMBView::FindChildByWndId(std::int32_t id) const {
  for (CZEMBWnd* child : children_) {
    if (child->WndId() == id) return child;
  }
  return nullptr;
}

CZEMBWnd* CZEMBView::ChildAt(QPoint point) const {
  // childAt can return a widget that is not a window child, so the result counts only if it is in
  // the list. Hidden widgets are not found.
  QWidget* widget = childAt(point);
  for (CZEMBWnd* child : children_) {
    if (child == widget) return child;
  }
  return nullptr;
}

void CZEMBView::RemoveChild(CZEMBWnd* child) {
  if (selectedChild_ == child) selectedChild_ = nullptr;
  // Must precede the deletion: layout and lookups walk this list and would follow a dangling
  // pointer.
  std::erase(children_, child);
  // A click of this child may still be on its way to the view; the widget goes once it has arrived.
  child->hide();
  child->deleteLater();
}

void CZEMBView::RemoveAllChildren() {
  while (!children_.empty()) RemoveChild(children_.back());
}

void CZEMBView::PostWndMessage(VMSG_PTR message) {
  // The event queue takes ownership of the event, and postEvent may be called from any thread.
  QCoreApplication::postEvent(this, new WndMessageEvent(std::move(message)));
}

void CZEMBView::customEvent(QEvent* event) {
  // The type is checked first because the cast below is unchecked.
  if (event->type() != WndMessageEvent::EventType()) {
    QWidget::customEvent(event);
    return;
  }
  // The message is moved out, since Qt deletes the event after delivery.
  OnWndMessage(std::move(static_cast<WndMessageEvent*>(event)->message));
}
