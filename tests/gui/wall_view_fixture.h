/*
 * Puts a real CZEMBView on top of fake services and lets tests play both of its partners, the user
 * and the engine. ShowView comes first, since the other view helpers use the view it makes. Mouse
 * and drag helpers send events straight to a widget and then drain the event queue, while Open
 * feeds in an engine message. What the view asks for is read back from the fakes.
 */
#pragma once
// A wall view over fake services, shown on the offscreen screen.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <optional>

#include "gui/drag_payload.h"
#include "gui/resource_images.h"
#include "gui/wall_view.h"
#include "gui/wall_window.h"
#include "gui_fixtures.h"

namespace gui_test {

class WallViewTest : public testing::Test {
 protected:
  // App() has to run before the images are built, which is why they sit in an optional that is
  // filled here. The services point at members of this fixture, so they are valid as long as it
  // lives.
  WallViewTest() {
    App();
    images.emplace();
    services.walls = &walls;
    services.resources = &resources;
    services.units = &units;
    services.notifier = &notifier;
    services.images = &*images;
    signal = MakeSignal("ZEMB_SIGNAL.cam1", "Camera 1");
    resources.Add(signal);
  }
  ~WallViewTest() override {
    // The view goes while the fakes still exist, and the queue is drained before the check, so a
    // close sent during teardown is caught too.
    view.reset();
    ProcessPendingEvents();
    EXPECT_FALSE(walls.emptyCloseSeen) << "a close without ids clears the whole wall";
  }

  // Shows a view of the wall (stored and loaded in an engine) with the signal selected.
  void ShowView(std::shared_ptr<WALL_RESOURCE> wallRecord, QSize size = {800, 600}) {
    wall = wallRecord;
    resources.walls.clear();
    if (wall) {
      resources.walls = {wall};
      walls.engines[wall->oid] = wall;
    }
    // Replaces any earlier view, so child pointers from Open and a menu runner set before this
    // call no longer apply. The signal is selected again too: a test that wants none clears it
    // afterwards.
    view = std::make_unique<CZEMBView>(services);
    view->resize(size);
    selection.signal = signal;
    view->Init(&selection);
    view->show();
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }

  CZEMBWnd* Open(std::int32_t id, WND_RECT rect, std::int32_t kind = wndtype::kLsp,
                 const std::string& signalOid = "ZEMB_SIGNAL.cam1") {
    view->OnWndMessage(OpenMsg(MakeWindow(id, rect, kind, signalOid)));
    // Null when the view has no child with this id after the message, so callers check before use.
    return view->FindChildByWndId(id);
  }

  QPoint CellCentre(int row, int column) const {
    return view->Grid().CellRect(row, column).ToQRect().center();
  }
  QImage Grab() const { return view->grab().toImage(); }

  // The point is in the widget's own coordinates, and no hit test takes place: the view gets the
  // event even where a child covers the point. As in Qt, buttons is the state after the event, so
  // a release of the last button passes NoButton.
  static void Mouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
  }
  // A left click, whose work (for a child: the view's part) is done when this returns.
  static void Click(QWidget* widget, QPoint point) {
    Mouse(widget, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
    Mouse(widget, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
    ProcessPendingEvents();
  }
  static void DoubleClick(QWidget* widget, QPoint point) {
    // Follows Qt's order of press, release, double click, release; work queued by the first click
    // is done before the double click arrives.
    Click(widget, point);
    Mouse(widget, QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton);
    Mouse(widget, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
    ProcessPendingEvents();
  }
  static void RightClick(QWidget* widget, QPoint point) {
    Mouse(widget, QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton);
    Mouse(widget, QEvent::MouseButtonRelease, point, Qt::RightButton, Qt::NoButton);
    ProcessPendingEvents();
  }
  void RubberBand(QPoint from, QPoint to) {
    Mouse(view.get(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(view.get(), QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(view.get(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(view.get(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ProcessPendingEvents();
  }

  // Drags data over the view and drops it at a point; true when the view took the drag.
  bool Drop(const QMimeData& data, QPoint at, Qt::DropActions allowed = Qt::CopyAction) {
    QDragEnterEvent enter(at, allowed, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that isAccepted reports the view's own answer.
    enter.ignore();
    QCoreApplication::sendEvent(view.get(), &enter);
    // Sent even if the view refused the enter event, so a refused drag also tests the drop
    // handler.
    QDropEvent drop(QPointF(at), allowed, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(view.get(), &drop);
    ProcessPendingEvents();
    return enter.isAccepted() && drop.isAccepted();
  }

  // The context menu's command the next right click chooses, and what the menu showed.
  void ChooseFromMenu(int command) {
    // Stands in for showing the menu: it records the entries, those of a submenu indented by two
    // spaces, and returns the command whether or not the menu offers it.
    view->SetMenuRunner([this, command](QMenu& menu, const QPoint&) {
      menuShown.clear();
      for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        menuShown.push_back({action->text().toStdString(), action->data().toInt()});
        if (QMenu* sub = action->menu()) {
          for (QAction* item : sub->actions()) {
            menuShown.push_back({"  " + item->text().toStdString(), item->data().toInt()});
          }
        }
      }
      selectedAtMenu = view->SelectedChild();
      return command;
    });
  }

  FakeWalls walls;
  FakeResources resources;
  FakeUnits units;
  FakeNotifier notifier;
  FakeSignalSource selection;
  std::optional<CResourceImageList> images;
  VIEW_SERVICES services;
  std::shared_ptr<SIGNAL_RESOURCE> signal;
  std::shared_ptr<WALL_RESOURCE> wall;
  std::unique_ptr<CZEMBView> view;
  std::vector<std::pair<std::string, int>> menuShown;
  CZEMBWnd* selectedAtMenu = nullptr;
};

}  // namespace gui_test
