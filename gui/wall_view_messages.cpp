// The wall view's handling of the engine's window messages: they create, move, re-source and remove the
// window children of the wall shown.
#include <new>

#include "core/wall_records.h"
#include "gui/drag_frame_overlay.h"
#include "gui/wall_view.h"
#include "gui/wall_window.h"
#include "platform/text.h"

namespace {

// A pointer dynamic_cast gives null when the object is not a T, so a message whose code does not
// match its type is dropped in OnWndMessage instead of being read as the wrong struct.
template <typename T>
const T* MessageAs(const VMSG& message) {
  return dynamic_cast<const T*>(&message);
}

}  // namespace

// False while no wall is shown. Each handler below asks this first, so a message about another
// wall changes nothing here.
bool CZEMBView::IsForCurrentWall(const std::string& wallOid) const {
  return wall_ && platform::EqualsNoCase(wallOid, wall_->oid);
}

void CZEMBView::OnWndMessage(VMSG_PTR message) {
  if (!message) return;
  switch (message->code) {
    case msgcode::MESSAGE_OPEN_WINDOW:
      if (const auto* open = MessageAs<MSG_OPEN_WND>(*message)) OnOpenWndMsg(*open);
      break;
    case msgcode::MESSAGE_MOVE_WINDOW:
      if (const auto* move = MessageAs<MSG_MOVE_WND>(*message)) OnMoveWndMsg(*move);
      break;
    case msgcode::MESSAGE_CLOSE_WINDOW:
      if (const auto* close = MessageAs<MSG_CLOSE_WND>(*message)) OnCloseWndMsg(*close);
      break;
    case msgcode::MESSAGE_REPLACED_WINDOW:
      if (const auto* replaced = MessageAs<MSG_REPLACED_WND>(*message)) OnReplacedWndMsg(*replaced);
      break;
    case msgcode::MESSAGE_CLEAR_WINDOW:
      if (const auto* clear = MessageAs<MSG_CLEAR_WND>(*message)) OnClearWndMsg(*clear);
      break;
    default: break;
  }
}

void CZEMBView::OnOpenWndMsg(const MSG_OPEN_WND& message) {
  if (!IsForCurrentWall(message.wall) || !message.window) return;
  CZEMBWnd* child = nullptr;
  try {
    child = new CZEMBWnd(*this);
  } catch (const std::bad_alloc&) {
    services_.notifier->DebugOutput("\n计算内存不足！\n");
    return;
  }
  // The record goes in before the child joins children_, so that WndId and WndKind already answer
  // for this window when PlaceChild runs.
  child->SetWindow(message.window);
  children_.push_back(child);
  PlaceChild(*child);
  // A new child widget stacks above its earlier siblings, so a visible drag frame is raised again
  // before the child is shown.
  if (dragFrame_->isVisible()) dragFrame_->raise();
  child->show();
}

void CZEMBView::OnMoveWndMsg(const MSG_MOVE_WND& message) {
  if (!IsForCurrentWall(message.wall)) return;
  CZEMBWnd* child = FindChildByWndId(message.handle);
  if (!child) return;
  // The record is changed along with the widget's geometry, so that code reading Window() later
  // finds the rectangle shown on screen.
  if (child->Window()) child->Window()->wndrect = message.wndrect;
  const PIXEL_RECT pixels = grid_.WallRectToPixelRect(message.wndrect);
  // A negative width or height becomes 0.
  child->setGeometry(pixels.left, pixels.top, std::max(pixels.Width(), 0), std::max(pixels.Height(), 0));
  child->update();
}

void CZEMBView::OnCloseWndMsg(const MSG_CLOSE_WND& message) {
  if (!IsForCurrentWall(message.wall)) return;
  if (CZEMBWnd* child = FindChildByWndId(message.handle)) RemoveChild(child);
}

void CZEMBView::OnReplacedWndMsg(const MSG_REPLACED_WND& message) {
  if (!IsForCurrentWall(message.wall) || !message.window) return;
  // The child is found by the new record's handle and keeps its widget and geometry; only its
  // record and signal are set anew.
  if (CZEMBWnd* child = FindChildByWndId(message.window->handle)) child->SetWindow(message.window);
}

void CZEMBView::OnClearWndMsg(const MSG_CLEAR_WND& message) {
  if (!IsForCurrentWall(message.wall)) return;
  // Gathered first and removed afterwards, so that no iterator over children_ is in use while
  // RemoveChild runs.
  std::vector<CZEMBWnd*> cleared;
  for (CZEMBWnd* child : children_) {
    if (message.kinds.count(child->WndKind())) cleared.push_back(child);
  }
  for (CZEMBWnd* child : cleared) RemoveChild(child);
}
