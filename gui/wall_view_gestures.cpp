// The wall view's gestures: cell selection, the rubber band, the double click's snap and restore, and the
// signal drop; each becomes a request to the wall engine.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

#include "core/type_codes.h"
#include "core/wall_records.h"
#include "gui/drag_frame_overlay.h"
#include "gui/drag_payload.h"
#include "gui/ui_text.h"
#include "gui/wall_view.h"
#include "gui/wall_window.h"

namespace {

constexpr UI_TEXT_PAIR kNoChannel{"通道不足！", "No Channel"};

// One road whose source end is the signal.
SPATH_ROAD_LIST RoadsFromSignal(const LORQ_RESOURCE& signal) {
  SPATH_ROAD road;
  road.src.oid = signal.oid;
  road.src.type = signal.type;
  return {road};
}

bool Overlaps(const WND_RECT& a, const WND_RECT& b) {
  const auto overlap = [](std::int64_t a0, std::int64_t aSize, std::int64_t b0, std::int64_t bSize) {
    return std::max(a0, b0) < std::min(a0 + aSize, b0 + bSize);
  };
  return overlap(a.left, a.width, b.left, b.width) && overlap(a.top, a.height, b.top, b.height);
}

// Only a result of 0 is a success: {1, ...} means that some record of the request failed.
bool FirstResultSucceeded(const WND_RESULT_LIST& results) {
  return !results.empty() && results.front().status.code == 0;
}

// A request that opens a closed window again as it was.
INNER_CREATE_WND_PARAM ReopenRequest(const LORQ_WINDOW& window) {
  INNER_CREATE_WND_PARAM request;
  request.type = window.type;
  request.wndrect = window.wndrect;
  request.groupid = window.groupid;
  request.spathroad = window.spathroad;
  request.WallDesktopmode = window.WallDesktopmode;
  request.paramfile = window.paramfile;
  return request;
}

}  // namespace

bool CZEMBView::SelectCell(QPoint point) {
  if (!wall_) return false;
  const std::optional<GRID_POINT> cell = grid_.ClickedCell(point.x(), point.y());
  if (!cell) return false;
  selected_ = *cell;
  update();
  return true;
}

LORQ_RESOURCE_PTR CZEMBView::SelectedSignal() const {
  return signalSource_ ? signalSource_->SelectedSignal() : nullptr;
}

void CZEMBView::ShowNoChannel() {
  services_.notifier->ShowMessage(this, PickUiText(kNoChannel, services_.language));
}

void CZEMBView::OnLButtonDown(QPoint point) {
  if (!SelectCell(point)) return;
  if (ChildAt(point)) return;  // a click on a window only selects it
  rubberBand_.rect = {point.x(), point.y(), point.x(), point.y()};
  // Escape ends the band: the keys come here while it runs.
  if (rubberBand_.BeginRubberBand(this, point.x(), point.y())) setFocus(Qt::MouseFocusReason);
}

void CZEMBView::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (rubberBand_.RubberBandActive()) {
    if (event->button() == Qt::RightButton) CancelRubberBand();
  } else if (event->button() == Qt::LeftButton) {
    OnLButtonDown(point);
  }
  event->accept();
}

void CZEMBView::mouseMoveEvent(QMouseEvent* event) {
  if (!rubberBand_.RubberBandActive()) return;
  const QPoint point = event->position().toPoint();
  rubberBand_.RubberBandTo(point.x(), point.y(), false);
  if (rubberBand_.RubberBandShown()) dragFrame_->ShowFrame(rubberBand_.rect);
  event->accept();
}

void CZEMBView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (rubberBand_.RubberBandActive()) {
    if (event->button() == Qt::LeftButton) {
      rubberBand_.RubberBandTo(point.x(), point.y(), true);
      FinishRubberBand();
    }
  } else if (event->button() == Qt::RightButton) {
    OnRButtonUp(point);
  }
  event->accept();
}

void CZEMBView::keyPressEvent(QKeyEvent* event) {
  if (rubberBand_.RubberBandActive() && event->key() == Qt::Key_Escape) {
    CancelRubberBand();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CZEMBView::CancelRubberBand() {
  rubberBand_.CancelRubberBand();
  FinishRubberBand();
}

void CZEMBView::FinishRubberBand() {
  dragFrame_->HideFrame();
  if (!rubberBand_.EndRubberBand()) return;
  const PIXEL_RECT drawn = rubberBand_.rect.Normalized().Intersected(grid_.GridRect());
  if (!drawn.IsEmpty()) OpenSignalInRect(drawn);
}

void CZEMBView::OpenSignalInRect(const PIXEL_RECT& pixels) {
  const LORQ_RESOURCE_PTR signal = SelectedSignal();
  if (!signal) return;
  const WND_RECT rect = grid_.PixelRectToWallRect(pixels);
  // The windows under the new one hold the unit inputs it needs, so they are closed first; each is kept
  // so that it can come back when the new window cannot open.
  WND_ID_LIST ids;
  std::vector<LORQ_WINDOW> closed;
  for (const CZEMBWnd* child : children_) {
    if (child->Window() && Overlaps(child->Window()->wndrect, rect)) {
      ids.insert(child->WndId());
      closed.push_back(*child->Window());
    }
  }
  bool closeSent = false;
  if (!ids.empty() && !CurrentWallOid().empty()) {
    WND_RESULT_LIST results;
    closeSent = services_.walls->CloseWnds(CurrentWallOid(), ids, results);
  }
  const OpenOutcome outcome = TryOpenSignalWnd(rect, signal);
  if (outcome != OpenOutcome::kOpened && closeSent) {
    std::vector<INNER_CREATE_WND_PARAM> requests;
    for (const LORQ_WINDOW& window : closed) requests.push_back(ReopenRequest(window));
    WND_RESULT_LIST results;
    if (!services_.walls->OpenWnds(CurrentWallOid(), requests, results) ||
        std::any_of(results.begin(), results.end(), [](const auto& result) { return result.status.code != 0; })) {
      services_.notifier->DebugOutput("\nclosed windows could not be opened again\n");
    }
  }
  if (outcome == OpenOutcome::kRefused) ShowNoChannel();
}

CZEMBView::OpenOutcome CZEMBView::TryOpenWnds(std::vector<INNER_CREATE_WND_PARAM>& requests) {
  WND_RESULT_LIST results;
  if (!services_.walls->OpenWnds(CurrentWallOid(), requests, results)) return OpenOutcome::kNotSent;
  return FirstResultSucceeded(results) ? OpenOutcome::kOpened : OpenOutcome::kRefused;
}

CZEMBView::OpenOutcome CZEMBView::TryOpenSignalWnd(const WND_RECT& rect, const LORQ_RESOURCE_PTR& signal) {
  if (!wall_ || wall_->oid.empty() || !signal) return OpenOutcome::kNotSent;
  std::vector<INNER_CREATE_WND_PARAM> requests(1);
  requests[0].type = wndtype::kLsp;
  requests[0].wndrect = rect;
  requests[0].spathroad = RoadsFromSignal(*signal);
  return TryOpenWnds(requests);
}

bool CZEMBView::OpenSignalWnd(const WND_RECT& rect, const LORQ_RESOURCE_PTR& signal) {
  const OpenOutcome outcome = TryOpenSignalWnd(rect, signal);
  if (outcome == OpenOutcome::kRefused) ShowNoChannel();
  return outcome == OpenOutcome::kOpened;
}

bool CZEMBView::ReplaceSignalWnd(const CZEMBWnd& child, const LORQ_RESOURCE_PTR& signal) {
  if (!wall_ || wall_->oid.empty() || !signal) return false;
  std::vector<REPLACE_WND_PARAM> requests(1);
  requests[0].handle = child.WndId();
  requests[0].type = child.WndKind();
  requests[0].spathroad = RoadsFromSignal(*signal);
  WND_RESULT_LIST results;
  if (!services_.walls->OpenWndsFromParams(wall_->oid, requests, results)) return false;
  if (FirstResultSucceeded(results)) return true;
  ShowNoChannel();
  return false;
}

void CZEMBView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !rubberBand_.RubberBandActive()) {
    OnLButtonDblClk(event->position().toPoint());
  }
  event->accept();
}

void CZEMBView::OnLButtonDblClk(QPoint point) {
  if (!SelectCell(point)) return;
  CZEMBWnd* child = ChildAt(point);
  if (!child || CurrentWallOid().empty()) return;
  std::vector<WND_MOVE_TARGET> targets(1);
  targets[0].handle = child->WndId();
  if (child->rememberedRect.IsEmpty()) {
    const PIXEL_RECT shown = PIXEL_RECT::FromQRect(child->geometry());
    child->rememberedRect = shown;
    // Widened to whole cells from the child's top-left corner to the corner one pixel past its last row and
    // column: a window on whole cells grows by one cell to the right and down.
    const std::optional<GRID_POINT> first = grid_.PointToCell(shown.left, shown.top);
    const std::optional<GRID_POINT> last = grid_.PointToCell(shown.right, shown.bottom);
    if (!first || !last) return;
    const WND_RECT topLeft = grid_.CellWallRect(first->y, first->x);
    targets[0].wndrect = {topLeft.left, topLeft.top,
                          static_cast<std::int32_t>(std::int64_t{last->x - first->x + 1} * topLeft.width),
                          static_cast<std::int32_t>(std::int64_t{last->y - first->y + 1} * topLeft.height)};
  } else {
    targets[0].wndrect = grid_.PixelRectToWallRect(child->rememberedRect);
    child->rememberedRect = {};
  }
  WND_RESULT_LIST results;
  if (!services_.walls->MoveWnds(CurrentWallOid(), targets, results)) return;
  if (!FirstResultSucceeded(results) || !results.front().window) ShowNoChannel();
}

void CZEMBView::dragEnterEvent(QDragEnterEvent* event) {
  dropAcceptable_ = IsAcceptableDrag(event->mimeData());
  AnswerDrag(*event);
  if (dropAcceptable_) setFocus();
}

void CZEMBView::dragMoveEvent(QDragMoveEvent* event) { AnswerDrag(*event); }

void CZEMBView::AnswerDrag(QDropEvent& event) const {
  if (!dropAcceptable_) {
    event.setDropAction(Qt::IgnoreAction);
    event.ignore();
    return;
  }
  event.setDropAction(DropEffectFor(event.modifiers(), event.possibleActions()));
  event.accept();
}

void CZEMBView::dropEvent(QDropEvent* event) {
  dropAcceptable_ = dropAcceptable_ && IsAcceptableDrag(event->mimeData());
  AnswerDrag(*event);
  if (!dropAcceptable_) return;
  // Handled after the drag has ended, as the drop target of the original posted it.
  const QByteArray payload = event->mimeData()->data(DragMimeType());
  const QPoint point = event->position().toPoint();
  QPointer<CZEMBView> view(this);
  QMetaObject::invokeMethod(
      this, [view, payload, point] { if (view) view->OnDropResource(payload, point); }, Qt::QueuedConnection);
}

void CZEMBView::OnDropResource(const QByteArray& payload, QPoint point) {
  const auto signals = ReadDragPayload(payload);
  if (signals.empty()) return;
  // A drop in the margin beside the grid goes to the engine with the cell counted from the grid, unclamped:
  // the engine places what lies on the wall and refuses the rest.
  const LORQ_RESOURCE_PTR signal = signals.front();
  if (const CZEMBWnd* child = ChildAt(point)) {
    ReplaceSignalWnd(*child, signal);
  } else if (const std::optional<WND_RECT> cell = grid_.PointToCellRect(point.x(), point.y())) {
    OpenSignalWnd(*cell, signal);
  }
}
