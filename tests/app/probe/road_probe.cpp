// A plug-in preloaded into zemb that tells the tests that drive it with the real pointer (the main road, the
// example and the installation from an empty store) where things are on the screen, in the main window and
// in its dialogs, so that the test can move the real pointer there: it connects to the socket that
// ZEMB_ROAD_PROBE names and answers one line per request line (see Answer). It only looks at the running
// widgets; every gesture is the test's, through the X server. It saves pictures of the screen into the
// folder ZEMB_ROAD_PICTURES names.
#include <cxxabi.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "label_text_place.h"
#include "picture_file.h"

namespace {

std::string ClassOf(const QObject* object) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? name.get() : typeid(*object).name();
}

QMainWindow* MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<QMainWindow*>(widget)) return window;
  }
  return nullptr;
}

// The window the operator can reach: the modal dialog that is up, else the main window.
QWidget* Reach() {
  QWidget* dialog = QApplication::activeModalWidget();
  if (dialog && dialog->isVisible()) return dialog;
  return MainWindow();
}

std::string Point(const QPoint& point) { return std::to_string(point.x()) + " " + std::to_string(point.y()); }

std::string Rect(const QRect& rect) {
  return std::to_string(rect.x()) + " " + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + " " +
         std::to_string(rect.height());
}

class RoadProbe : public QObject {
 public:
  RoadProbe(int socket, std::string pictures) : socket_(socket), pictures_(std::move(pictures)) {
    notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~RoadProbe() override { ::close(socket_); }

 protected:
  // Notes what each press reached, and clocks the last click on a button: from its release reaching the
  // program to the hiding of the button's window, as the program sees both.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) NotePress(watched, static_cast<QMouseEvent*>(event));
    if (event->type() == QEvent::MouseButtonRelease) {
      if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
        click_ = CLICK{button->text(), button->window(), std::chrono::steady_clock::now(), std::nullopt};
      }
    } else if (event->type() == QEvent::Hide && click_ && click_->window.data() == watched && !click_->closedAfter) {
      click_->closedAfter = std::chrono::steady_clock::now() - click_->released;
    }
    return false;
  }

 private:
  // The widget a press reached first (its parents see it again when it passes the press on) and, on an item
  // view, the item under it.
  void NotePress(QObject* watched, const QMouseEvent* press) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || QApplication::widgetAt(press->globalPosition().toPoint()) != widget) return;
    std::string what = Describe(widget);
    if (auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget()); view && view->viewport() == widget) {
      const QModelIndex item = view->indexAt(press->position().toPoint());
      what = Describe(view) + " " + (item.isValid() ? item.data().toString().toStdString() : "-");
    }
    lastPress_ = std::to_string(++presses_) + " " + what;
  }
  // A widget's object name, or its class and its parent's.
  static std::string Describe(const QWidget* widget) {
    if (!widget->objectName().isEmpty()) return widget->objectName().toStdString();
    const QWidget* parent = widget->parentWidget();
    return ClassOf(widget) + (parent ? "(in " + Describe(parent) + ")" : "");
  }

  struct CLICK {
    QString text;
    QPointer<QWidget> window;
    std::chrono::steady_clock::time_point released;
    std::optional<std::chrono::steady_clock::duration> closedAfter;
  };

  void Read() {
    char buffer[4096];
    const ssize_t got = ::read(socket_, buffer, sizeof buffer);
    if (got <= 0) {
      notifier_->setEnabled(false);
      return;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      const std::string request = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      const std::string answer = Answer(request) + "\n";
      for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t n = ::write(socket_, answer.data() + sent, answer.size() - sent);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
      }
    }
  }

  static QWidget* WallView() {
    QMainWindow* window = MainWindow();
    return window ? window->findChild<QWidget*>("wallView") : nullptr;
  }

  // Requests:
  //   ready                 "yes" once the main window is up and exposed with its wall view and signal list
  //   item <name>           the screen point of the signal list's item of that text (the list of the window
  //                         the operator can reach: the resource picker's when it is up), scrolled to as the
  //                         operator scrolls on until it comes ("none")
  //   shown <name>          the same, only where the item lies in the list's view as it stands ("none")
  //   listspace [object]    a screen point of the signal list (or the list of that object name) where no item
  //                         is ("none")
  //   listview [object]     the signal list's (or that list's) view on the screen: "x y width height" ("none")
  //   listrows [object]     how many of its group's records the list has handed its view ("none")
  //   grid                  the wall's cells on the screen: "x y width height" of the part of the wall view
  //                         that is not its background ("none")
  //   view                  the wall view on the screen: "x y width height" ("none")
  //   windows               "n" and then, per window child of the wall view, "; x y width height"
  //   menubar <title>       the screen point of the main window's menu of that title in its menu bar ("none")
  //   menu <command>        the screen point of the command in the popup menu that is up ("none")
  //   boxes                 "n" and then, per message box shown, "; <text>|x y" with its button's point; each
  //                         box is raised, as no window manager does it
  //   pressed               "n what": the count of presses so far and what the last reached, the item view's
  //                         object name and its item's text ("-" between items), or the widget's object name
  //                         (an unnamed one's class with its parent's); "0 -" before any
  //   notice                the device notice in the status bar (its lines joined by " / "), "-" when none
  //   textspan <object> <text>  the screen points "x1 y1 x2 y2" where the last place of the text in the
  //                         selectable label of that object name starts and ends, halfway down their rows,
  //                         scrolled into the label's pane, when the label shows both ("none")
  //   selected <object>     the text selected in the label of that object name ("none" when there is none)
  //   menuaction <object>   the screen point of the action of that object name in the popup menu that is up
  //                         ("none")
  //   picture <name>        saves the screen as road_<n>_<name>.png: "saved" or "not saved"
  //   window <name>         saves the main window's part of the screen as <name>.png: "saved" or "not saved"
  //   texts <object>        the texts of the items of the tree or list of that object name, tree items in
  //                         their order with their children after them, a list's rows it has, or a drop-down
  //                         list's items of the window the operator can reach, each followed by "|"
  //   treeitem <object> <text>  the screen point of the tree's item of that text in the window the operator
  //                         can reach, scrolled to; "none" when there is none or it lies in a closed branch
  //   tab <object> <caption>    the screen point of the tab of that caption of the tab widget ("none")
  //   button <text>         the screen point of the button (a tool-bar button too) of that text in the window
  //                         the operator can reach: the modal dialog that is up, else the main window ("none")
  //   dialog                the title of the modal dialog that is up, "-" when none; it is raised and made the
  //                         active window, as no window manager does it
  //   closedafter <text>    the milliseconds from the release of the last click, on a button of that text, to
  //                         its window's hiding: "open" while the window stays, "none" when the last click
  //                         was not on such a button
  //   widget <object>       the screen point of the visible, enabled widget of that object name in the window
  //                         the operator can reach ("none")
  //   focused <object>      "yes" when the keys typed go to the widget of that object name in the window the
  //                         operator can reach (it or a child of it has the focus, and its window is active),
  //                         else "no"
  //   text <object>         the text of the line edit, combo box or label of that object name in the window
  //                         the operator can reach ("none" when there is none, or the label is hidden)
  //   popupitem <text>      the screen point of the item of that text in the combo box's list that is popped
  //                         up, scrolled to ("none")
  //   cell <object> <row> <column>      the screen point of the table's cell in the window the operator can
  //                         reach, scrolled to ("none")
  //   celltext <object> <row> <column>  the cell's text ("none" when there is no such cell)
  //   dialogpicture <name>  saves the modal dialog's part of the screen as <name>.png: "saved" or "not saved"
  //   panepicture <object> <name>  saves the part of the screen that the main window's widget of that object
  //                         name and the popup that is up cover together as <name>.png: "saved" or "not saved"
  std::string Answer(const std::string& request) {
    std::istringstream words(request);
    std::string verb, argument;
    words >> verb;
    std::getline(words >> std::ws, argument);
    if (verb == "ready") {
      QMainWindow* window = MainWindow();
      QWidget* wall = WallView();
      auto* list = window ? window->findChild<QListView*>("signalList") : nullptr;
      const bool up = window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed() &&
                      wall && wall->isVisible() && list && list->isVisible();
      return up ? "yes" : "no";
    }
    if (verb == "item" || verb == "shown") {
      auto* list = Reach() ? Reach()->findChild<QListView*>("signalList") : nullptr;
      if (!list) return "none";
      QAbstractItemModel* rows = list->model();
      const auto find = [&] {
        return rows->match(rows->index(0, 0), Qt::DisplayRole, QString::fromStdString(argument), 1, Qt::MatchExactly);
      };
      QModelIndexList found = find();
      if (verb == "shown") {
        if (found.isEmpty() || !list->viewport()->rect().contains(list->visualRect(found.front()))) return "none";
      } else {
        // The rows the list has not had yet come as the operator scrolls on.
        while (found.isEmpty() && rows->canFetchMore(QModelIndex())) {
          rows->fetchMore(QModelIndex());
          found = find();
        }
        if (found.isEmpty()) return "none";
        list->scrollTo(found.front());
      }
      return Point(list->viewport()->mapToGlobal(list->visualRect(found.front()).center()));
    }
    if (verb == "listspace") {
      const QString object = argument.empty() ? QString("signalList") : QString::fromStdString(argument);
      auto* list = MainWindow() ? MainWindow()->findChild<QListView*>(object) : nullptr;
      if (!list) return "none";
      const QPoint corner = list->viewport()->rect().bottomRight() - QPoint(8, 8);
      return list->indexAt(corner).isValid() ? "none" : Point(list->viewport()->mapToGlobal(corner));
    }
    if (verb == "listview" || verb == "listrows") {
      const QString object = argument.empty() ? QString("signalList") : QString::fromStdString(argument);
      auto* list = MainWindow() ? MainWindow()->findChild<QListView*>(object) : nullptr;
      if (!list) return "none";
      if (verb == "listrows") return std::to_string(list->model()->rowCount());
      return Rect(QRect(list->viewport()->mapToGlobal(QPoint(0, 0)), list->viewport()->size()));
    }
    if (verb == "grid") return Grid();
    if (verb == "view") {
      QWidget* wall = WallView();
      return wall ? Rect(QRect(wall->mapToGlobal(QPoint(0, 0)), wall->size())) : "none";
    }
    if (verb == "windows") {
      QWidget* wall = WallView();
      if (!wall) return "0";
      std::vector<QWidget*> windows;
      for (QObject* child : wall->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->isVisible() && ClassOf(widget) == "CZEMBWnd") windows.push_back(widget);
      }
      std::string answer = std::to_string(windows.size());
      for (QWidget* window : windows) answer += "; " + Rect(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
      return answer;
    }
    if (verb == "menubar") {
      QMenuBar* bar = MainWindow() ? MainWindow()->menuBar() : nullptr;
      if (!bar || !bar->isVisible()) return "none";
      for (QAction* action : bar->actions()) {
        if (action->text() == QString::fromStdString(argument)) {
          return Point(bar->mapToGlobal(bar->actionGeometry(action).center()));
        }
      }
      return "none";
    }
    if (verb == "menu") {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return "none";
      // A menu bar's menu shows the main window's commands, which are not its children.
      for (QAction* action : menu->actions()) {
        if (action->objectName() == QString::fromStdString("cmd" + argument)) {
          return Point(menu->mapToGlobal(menu->actionGeometry(action).center()));
        }
      }
      return "none";
    }
    if (verb == "boxes") {
      std::string answer;
      int count = 0;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible()) continue;
        box->raise();
        box->activateWindow();
        const QList<QAbstractButton*> buttons = box->buttons();
        if (buttons.isEmpty()) continue;
        ++count;
        answer += "; " + box->text().toStdString() + "|" +
                  Point(buttons.front()->mapToGlobal(buttons.front()->rect().center()));
      }
      return std::to_string(count) + answer;
    }
    if (verb == "boxbutton") {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && !box->buttons().isEmpty()) return box->buttons().front()->text().toStdString();
      }
      return "-";
    }
    if (verb == "pressed") return lastPress_;
    if (verb == "notice") {
      auto* label = MainWindow() ? MainWindow()->findChild<QLabel*>("deviceNotice") : nullptr;
      if (!label || label->isHidden() || label->text().isEmpty()) return "-";
      return label->text().replace('\n', " / ").toStdString();
    }
    if (verb == "textspan") {
      const std::size_t blank = argument.find(' ');
      auto* label = MainWindow() ? MainWindow()->findChild<QLabel*>(QString::fromStdString(argument.substr(0, blank)))
                                 : nullptr;
      if (!label || blank == std::string::npos) return "none";
      const QString text = QString::fromStdString(argument.substr(blank + 1));
      const qsizetype from = label->text().lastIndexOf(text);
      if (from < 0) return "none";
      const std::optional<QPoint> start = label_text::Place(*label, static_cast<int>(from));
      const std::optional<QPoint> end = label_text::Place(*label, static_cast<int>(from + text.size()));
      // Scrolled into the pane, as the operator scrolls to read it: where the line wraps depends on the widths of
      // the path's letters, so the text may lie in rows above the latest.
      auto* pane = label->parentWidget() ? qobject_cast<QScrollArea*>(label->parentWidget()->parentWidget()) : nullptr;
      if (pane && start && end) {
        constexpr int kHalfRow = 10;
        pane->ensureVisible(end->x(), end->y(), 0, kHalfRow);
        pane->ensureVisible(start->x(), start->y(), 0, kHalfRow);
      }
      // The label's part that its scrolled pane shows.
      const QRegion shown = label->visibleRegion();
      if (!start || !end || !shown.contains(*start) || !shown.contains(*end - QPoint(1, 0))) return "none";
      return Point(label->mapToGlobal(*start)) + " " + Point(label->mapToGlobal(*end));
    }
    if (verb == "selected") {
      auto* label = MainWindow() ? MainWindow()->findChild<QLabel*>(QString::fromStdString(argument)) : nullptr;
      return label && label->hasSelectedText() ? label->selectedText().toStdString() : "none";
    }
    if (verb == "menuaction") {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QAction* action = menu ? menu->findChild<QAction*>(QString::fromStdString(argument)) : nullptr;
      if (!action || !menu->actions().contains(action) || !action->isEnabled()) return "none";
      return Point(menu->mapToGlobal(menu->actionGeometry(action).center()));
    }
    if (verb == "picture") {
      if (pictures_.empty()) return "not saved";
      const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
      const QString name = QString("%1/road_%2_%3.png")
                               .arg(QString::fromStdString(pictures_))
                               .arg(++pictureCount_, 2, 10, QChar('0'))
                               .arg(QString::fromStdString(argument));
      return test_pictures::SaveWhole(shot.toImage(), name) ? "saved" : "not saved";
    }
    if (verb == "window") {
      QMainWindow* window = MainWindow();
      if (pictures_.empty() || !window) return "not saved";
      const QRect frame = window->frameGeometry();
      const QPixmap shot =
          QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
      const QString name = QString("%1/%2.png").arg(QString::fromStdString(pictures_), QString::fromStdString(argument));
      return test_pictures::SaveWhole(shot.toImage(), name) ? "saved" : "not saved";
    }
    if (verb == "button") return Button(QString::fromStdString(argument));
    if (verb == "dialog") {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || !dialog->isVisible()) return "-";
      dialog->raise();
      dialog->activateWindow();
      return dialog->windowTitle().toStdString();
    }
    if (verb == "closedafter") {
      if (!click_ || click_->text != QString::fromStdString(argument)) return "none";
      if (!click_->closedAfter) return "open";
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*click_->closedAfter).count());
    }
    if (verb == "texts") return Texts(argument);
    if (verb == "widget") {
      QWidget* window = Reach();
      QWidget* found = window ? window->findChild<QWidget*>(QString::fromStdString(argument)) : nullptr;
      if (!found || !found->isVisible() || !found->isEnabled()) return "none";
      // A radio button or check box takes a click on its mark or text only, which sit at its left.
      if (qobject_cast<QRadioButton*>(found) || qobject_cast<QCheckBox*>(found)) {
        return Point(found->mapToGlobal(QPoint(std::min(8, found->width() / 2), found->height() / 2)));
      }
      return Point(found->mapToGlobal(found->rect().center()));
    }
    if (verb == "focused") {
      QWidget* window = Reach();
      QWidget* found = window ? window->findChild<QWidget*>(QString::fromStdString(argument)) : nullptr;
      QWidget* focus = QApplication::focusWidget();
      const bool typedInto = found && focus && (focus == found || found->isAncestorOf(focus)) &&
                             found->window()->isActiveWindow();
      return typedInto ? "yes" : "no";
    }
    if (verb == "text") {
      QWidget* window = Reach();
      QObject* found = window ? window->findChild<QObject*>(QString::fromStdString(argument)) : nullptr;
      if (auto* edit = qobject_cast<QLineEdit*>(found)) return edit->text().toStdString();
      if (auto* combo = qobject_cast<QComboBox*>(found)) return combo->currentText().toStdString();
      if (auto* label = qobject_cast<QLabel*>(found); label && label->isVisible()) return label->text().toStdString();
      return "none";
    }
    if (verb == "popupitem") return PopupItem(QString::fromStdString(argument));
    if (verb == "cell" || verb == "celltext") {
      std::istringstream fields(argument);
      std::string object;
      int row = -1, column = -1;
      fields >> object >> row >> column;
      auto* table = Reach() ? Reach()->findChild<QTableWidget*>(QString::fromStdString(object)) : nullptr;
      QTableWidgetItem* item = table && table->isVisible() ? table->item(row, column) : nullptr;
      if (!item) return "none";
      if (verb == "celltext") return item->text().toStdString();
      table->scrollToItem(item);
      return Point(table->viewport()->mapToGlobal(table->visualItemRect(item).center()));
    }
    if (verb == "dialogpicture") {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || !dialog->isVisible()) return "not saved";
      return SaveScreenPart(dialog->frameGeometry(), argument);
    }
    if (verb == "panepicture") {
      const std::size_t blank = argument.find(' ');
      const QString object = QString::fromStdString(argument.substr(0, blank));
      QWidget* pane = MainWindow() ? MainWindow()->findChild<QWidget*>(object) : nullptr;
      if (!pane || blank == std::string::npos) return "not saved";
      QRect part(pane->mapToGlobal(QPoint(0, 0)), pane->size());
      if (QWidget* popup = QApplication::activePopupWidget()) part |= popup->frameGeometry();
      return SaveScreenPart(part, argument.substr(blank + 1));
    }
    if (verb == "treeitem" || verb == "tab") {
      const std::size_t blank = argument.find(' ');
      const QString object = QString::fromStdString(argument.substr(0, blank));
      const QString text = QString::fromStdString(blank == std::string::npos ? "" : argument.substr(blank + 1));
      return verb == "tab" ? Tab(object, text) : TreeItem(object, text);
    }
    return "unknown request";
  }

  static std::string Texts(const std::string& object) {
    QMainWindow* window = MainWindow();
    std::string answer;
    QWidget* reached = Reach();
    if (auto* combo = reached ? reached->findChild<QComboBox*>(QString::fromStdString(object)) : nullptr) {
      for (int item = 0; item < combo->count(); ++item) answer += combo->itemText(item).toStdString() + "|";
    } else if (auto* tree = window ? window->findChild<QTreeWidget*>(QString::fromStdString(object)) : nullptr) {
      for (QTreeWidgetItemIterator item(tree); *item; ++item) answer += (*item)->text(0).toStdString() + "|";
    } else if (auto* list = window ? window->findChild<QListView*>(QString::fromStdString(object)) : nullptr) {
      const QAbstractItemModel* rows = list->model();
      for (int row = 0; row < rows->rowCount(); ++row) answer += rows->index(row, 0).data().toString().toStdString() + "|";
    }
    return answer;
  }

  // Saves that part of the screen as <name>.png in the pictures' folder.
  std::string SaveScreenPart(const QRect& part, const std::string& name) const {
    if (pictures_.empty()) return "not saved";
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, part.x(), part.y(), part.width(), part.height());
    const QString file = QString("%1/%2.png").arg(QString::fromStdString(pictures_), QString::fromStdString(name));
    return test_pictures::SaveWhole(shot.toImage(), file) ? "saved" : "not saved";
  }

  static std::string PopupItem(const QString& text) {
    QWidget* popup = QApplication::activePopupWidget();
    auto* combo = popup ? qobject_cast<QComboBox*>(popup->parentWidget()) : nullptr;
    QAbstractItemView* list = combo ? combo->view() : nullptr;
    if (!list || !list->isVisible()) return "none";
    const QModelIndexList found =
        list->model()->match(list->model()->index(0, combo->modelColumn()), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    if (found.isEmpty()) return "none";
    list->scrollTo(found.front());
    const QRect shown = list->visualRect(found.front());
    return shown.isEmpty() ? "none" : Point(list->viewport()->mapToGlobal(shown.center()));
  }

  static std::string TreeItem(const QString& object, const QString& text) {
    auto* tree = Reach() ? Reach()->findChild<QTreeWidget*>(object) : nullptr;
    const QList<QTreeWidgetItem*> found =
        tree ? tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem*>{};
    if (found.isEmpty() || !tree->isVisible()) return "none";
    tree->scrollToItem(found.front());
    const QRect shown = tree->visualItemRect(found.front());
    return shown.isEmpty() ? "none" : Point(tree->viewport()->mapToGlobal(shown.center()));
  }

  static std::string Button(const QString& text) {
    QWidget* window = QApplication::activeModalWidget();
    if (!window) window = MainWindow();
    if (!window) return "none";
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (button->text() == text && button->isVisible() && button->isEnabled()) {
        return Point(button->mapToGlobal(button->rect().center()));
      }
    }
    return "none";
  }

  static std::string Tab(const QString& object, const QString& caption) {
    auto* tabs = MainWindow() ? MainWindow()->findChild<QTabWidget*>(object) : nullptr;
    if (!tabs) return "none";
    for (int i = 0; i < tabs->count(); ++i) {
      if (tabs->tabText(i) == caption) return Point(tabs->tabBar()->mapToGlobal(tabs->tabBar()->tabRect(i).center()));
    }
    return "none";
  }

  // The wall view paints its background (RGB 245, 246, 247) everywhere but over the wall's cells and the
  // windows on them.
  static std::string Grid() {
    QWidget* wall = WallView();
    if (!wall) return "none";
    const QImage picture = wall->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = qRgb(245, 246, 247);
    int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      for (int x = 0; x < picture.width(); ++x) {
        if (line[x] == background) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (right < left) return "none";
    return Rect(QRect(wall->mapToGlobal(QPoint(left, top)), QSize(right - left + 1, bottom - top + 1)));
  }

  int socket_;
  std::string pictures_;
  std::string pending_;
  QSocketNotifier* notifier_ = nullptr;
  int pictureCount_ = 0;
  std::optional<CLICK> click_;
  int presses_ = 0;
  std::string lastPress_ = "0 -";
};

// Runs when the application object is made.
void StartRoadProbe() {
  const char* path = std::getenv("ZEMB_ROAD_PROBE");
  if (!path) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return;
  }
  const char* pictures = std::getenv("ZEMB_ROAD_PICTURES");
  auto* probe = new RoadProbe(fd, pictures ? pictures : "");
  probe->setParent(QCoreApplication::instance());
}
Q_COREAPP_STARTUP_FUNCTION(StartRoadProbe)

}  // namespace
