#pragma once
// The operator's picture of one video wall: the wall's unit cells drawn to scale, with one child for every
// window open on it. The view turns the operator's gestures (a signal dropped on a cell, a rectangle drawn,
// a double click, the context menu's commands) into requests to the wall engine, and keeps its children in
// step with the engine's window messages; it never changes a child as a direct result of a gesture.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "core/geometry.h"
#include "core/lorq_resource.h"
#include "core/window_records.h"
#include "gui/rect_tracker.h"
#include "gui/view_services.h"
#include "gui/wall_grid.h"
#include "server/messages.h"

class CZEMBWnd;
class QMenu;
class CDragFrameOverlay;

class CZEMBView : public QWidget {
 public:
  static constexpr QRgb kBackgroundColour = 0xfff5f6f7;
  static constexpr QRgb kLightCellColour = 0xffc0c0c0;
  static constexpr QRgb kDarkCellColour = 0xff808080;
  static constexpr QRgb kFrameColour = 0xffff0000;

  // Runs a popup at a screen position and returns the command chosen, 0 for none.
  using MenuRunner = std::function<int(QMenu& menu, const QPoint& globalPosition)>;

  explicit CZEMBView(const VIEW_SERVICES& services, QWidget* parent = nullptr);
  ~CZEMBView() override;

  const VIEW_SERVICES& Services() const { return services_; }

  // Stores the source of the selected signal and shows the first stored wall.
  void Init(ISelectedSignalSource* signalSource);
  // Shows the wall of the engine of that OID; an OID no engine has changes nothing. The children of
  // another wall go: they are not windows of the wall now shown.
  void SetWall(const std::string& wallOid);
  const std::shared_ptr<const WALL_RESOURCE>& CurrentWall() const { return wall_; }
  std::string CurrentWallOid() const;
  const CWallGrid& Grid() const { return grid_; }

  // The cell last clicked: x the column, y the row; -1 until a cell was clicked.
  GRID_POINT SelectedCell() const { return selected_; }
  CZEMBWnd* SelectedChild() const { return selectedChild_; }
  void SetSelectedChild(CZEMBWnd* child) { selectedChild_ = child; }
  const std::vector<CZEMBWnd*>& Children() const { return children_; }
  CZEMBWnd* FindChildByWndId(std::int32_t id) const;
  // The window child under a point of the view.
  CZEMBWnd* ChildAt(QPoint point) const;

  // Gestures; points in view coordinates. The children hand their clicks to these.
  void OnLButtonDown(QPoint point);
  void OnLButtonDblClk(QPoint point);
  void OnRButtonUp(QPoint point);
  // A payload dropped at a point.
  void OnDropResource(const QByteArray& payload, QPoint point);

  // One window of the signal at a wall rectangle; "No Channel" when the engine refuses it. True when the
  // engine opened it.
  bool OpenSignalWnd(const WND_RECT& rect, const LORQ_RESOURCE_PTR& signal);
  // The child's window shows the signal instead of its own.
  bool ReplaceSignalWnd(const CZEMBWnd& child, const LORQ_RESOURCE_PTR& signal);
  // Closes the windows overlapping a pixel rectangle and opens the selected signal there; the closed
  // windows are opened again when that fails.
  void OpenSignalInRect(const PIXEL_RECT& pixels);

  // The context menu for a click on a window child or on the grid, as it is shown.
  std::unique_ptr<QMenu> BuildContextMenu(bool onChild) const;
  void SetMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }
  void OnCommand(int command);
  // The OIDs of the units under the selected cell (at most one).
  std::vector<std::string> CollectCellUnits() const;

  // An engine window message, on the view's thread; the view owns it.
  void OnWndMessage(VMSG_PTR message);
  // The same from any thread: the message is handed to the view's thread.
  void PostWndMessage(VMSG_PTR message);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void customEvent(QEvent* event) override;

 private:
  enum class OpenOutcome { kNotSent, kOpened, kRefused };

  void DrawGrid(QPainter& painter, const QRect& area);
  // Takes or refuses a drag by what its enter found, with the effect for the keys held.
  void AnswerDrag(QDropEvent& event) const;
  // Lays the grid out again and puts every child over its window's rectangle.
  void LayoutAll();
  void PlaceChild(CZEMBWnd& child);
  // Stores the clicked cell; false (the click does nothing) while there are no cells.
  bool SelectCell(QPoint point);
  void FinishRubberBand();
  void CancelRubberBand();
  OpenOutcome TryOpenSignalWnd(const WND_RECT& rect, const LORQ_RESOURCE_PTR& signal);
  OpenOutcome TryOpenWnds(std::vector<INNER_CREATE_WND_PARAM>& requests);
  void ShowNoChannel();
  LORQ_RESOURCE_PTR SelectedSignal() const;
  // Closes windows by id; an empty set sends nothing.
  void CloseWndIds(const WND_ID_LIST& ids);
  void ClearWall();
  void SendPower(bool on, bool wholeWall);
  void FillWallWithSignal(bool splicing);
  void RemoveChild(CZEMBWnd* child);
  void RemoveAllChildren();
  bool IsForCurrentWall(const std::string& wallOid) const;

  void OnOpenWndMsg(const MSG_OPEN_WND& message);
  void OnMoveWndMsg(const MSG_MOVE_WND& message);
  void OnCloseWndMsg(const MSG_CLOSE_WND& message);
  void OnReplacedWndMsg(const MSG_REPLACED_WND& message);
  void OnClearWndMsg(const MSG_CLEAR_WND& message);

  VIEW_SERVICES services_;
  std::shared_ptr<const WALL_RESOURCE> wall_;
  CWallGrid grid_;
  GRID_POINT selected_{-1, -1};
  ISelectedSignalSource* signalSource_ = nullptr;
  CZEMBWnd* selectedChild_ = nullptr;
  std::vector<CZEMBWnd*> children_;  // in the order the windows were reported open
  CRectTracker rubberBand_;
  CDragFrameOverlay* dragFrame_;
  bool dropAcceptable_ = false;
  MenuRunner menuRunner_;
};
