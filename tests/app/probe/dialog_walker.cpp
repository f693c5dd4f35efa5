// A plug-in preloaded into zemb that walks the operator's dialogs as the operator would: it clicks tool-bar
// buttons, triggers menu commands, opens context menus on the views, double-clicks items and presses the
// dialogs' buttons, following the script in the file that ZEMB_WALK_SCRIPT names (one step a line, see
// RunStep). Every dialog that opens is named by its class, pictured from the display and closed again.
// What happened, and every warning or error Qt reports from the start on, goes into the file that
// ZEMB_WALK_REPORT names; the pictures go into the folder ZEMB_WALK_PICTURES names. At the end of the
// script it leaves the program by its menu's Exit.
#include <cxxabi.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest/QTest>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "picture_file.h"

namespace {

std::mutex reportLock;
std::FILE* report = nullptr;
QtMessageHandler previousHandler = nullptr;

void Report(const std::string& line) {
  std::lock_guard lock(reportLock);
  if (!report) return;
  std::fprintf(report, "%s\n", line.c_str());
  std::fflush(report);
}

// Every message of Qt from warnings up goes into the report; all of them go on to Qt's own output.
void RecordQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtDebugMsg && type != QtInfoMsg) {
    std::string line = "qt-warning: ";
    if (context.category && std::string(context.category) != "default") line += std::string(context.category) + ": ";
    Report(line + text.toStdString());
  }
  if (previousHandler) previousHandler(type, context, text);
}

std::string ClassOf(const QObject* object) {
  const char* mangled = typeid(*object).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    &std::free);
  return status == 0 && plain ? plain.get() : mangled;
}

QMainWindow* MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->isVisible()) return window;
  }
  return nullptr;
}

bool Shown(const QWidget* widget) {
  return widget && widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

class Walker : public QObject {
 public:
  Walker(std::vector<std::string> steps, std::string pictures)
      : steps_(std::move(steps)), pictures_(std::move(pictures)) {
    poll_.setInterval(20);
    connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
    poll_.start();
    stepStarted_ = std::chrono::steady_clock::now();
  }

 private:
  // The dialog or main window the operator works in now.
  QWidget* Front() const {
    if (!opened_.empty() && opened_.back()) return opened_.back();
    return MainWindow();
  }
  // Nothing modal of ours open, no menu up: the operator is back at the main window.
  bool AtRest() const {
    return MainWindow() && !QApplication::activePopupWidget() && !QApplication::activeModalWidget() &&
           (opened_.empty() || !opened_.back());
  }

  void Poll() {
    if (busy_ || next_ >= steps_.size()) return;
    // A dialog the step closed, or that closed itself, is no longer in front.
    while (!opened_.empty() && (!opened_.back() || !opened_.back()->isVisible())) opened_.pop_back();
    const std::string& step = steps_[next_];
    // The start takes what it takes; each step then gets its time, but an await the test's.
    if (!MainWindow()) stepStarted_ = std::chrono::steady_clock::now();
    if (Words(step).front() != "await" && std::chrono::steady_clock::now() - stepStarted_ > std::chrono::seconds(120)) {
      QWidget* modal = QApplication::activeModalWidget();
      Report("failed: step " + std::to_string(next_ + 1) + " \"" + step + "\" did not come about; on top: " +
             (modal ? ClassOf(modal) + " \"" + modal->windowTitle().toStdString() + "\"" : std::string("nothing")));
      std::_Exit(3);
    }
    if (!Ready(step)) return;
    ++next_;
    stepStarted_ = std::chrono::steady_clock::now();
    // The step may open a modal dialog, whose loop must not run inside this poll.
    busy_ = true;
    QTimer::singleShot(0, this, [this, step] {
      busy_ = false;
      Run(step);
    });
  }

  static std::vector<std::string> Words(const std::string& step) {
    std::istringstream in(step);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
  }

  bool Ready(const std::string& step) {
    const std::vector<std::string> words = Words(step);
    const std::string& verb = words.front();
    if (verb == "opens") {
      QWidget* modal = QApplication::activeModalWidget();
      if (!Shown(modal) || (!opened_.empty() && opened_.back() == modal)) return false;
      // Painted once after it is shown, so that the picture has its face.
      if (waitingFor_ != modal) {
        waitingFor_ = modal;
        shownPolls_ = 0;
      }
      return ++shownPolls_ > 5;
    }
    if (verb == "choose") return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    if (verb == "key") {
      // The operator's keys go to the window that has the focus: the main window first takes it.
      if (!AtRest()) return false;
      if (!MainWindow()->isActiveWindow()) MainWindow()->activateWindow();
      return MainWindow()->isActiveWindow();
    }
    if (verb == "tool" || verb == "menu" || verb == "end") return AtRest();
    if (verb == "await") {
      // The steps before it are over (a step holds this thread until it is): the test hears so, once.
      if (announced_ != next_) {
        announced_ = next_;
        Report("awaits: " + words[1]);
      }
      return std::filesystem::exists(words[1]);
    }
    return Shown(Front()) && !QApplication::activePopupWidget();
  }

  // Steps:
  //   tool <command>          clicks the tool-bar button of the main window's command
  //   menu <command>          triggers the main window's menu command
  //   key <sequence>          types the key sequence into the main window
  //   tab <tabs> <caption>    clicks the tab of that caption
  //   context <view> <item>   right-clicks the item of that text in the view (a dash: the view's empty part)
  //   choose <command>        clicks the command in the context menu that is up
  //   select <view> <item>    clicks the item; dclick the same, twice
  //   press <button>          clicks the button of that object name in the dialog in front
  //   type <field> <text>     types the text into the field of the dialog in front
  //   opens <class>           waits for a new modal dialog, names its class and title, pictures it
  //   close                   closes the dialog in front as its title bar's close button does
  //   end                     Exit from the main window's menu
  //   await <file>            tells that the steps before it are over ("awaits: <file>"), and waits, as long as
  //                           it takes, until the test makes the file
  void Run(const std::string& step) {
    const std::vector<std::string> words = Words(step);
    const std::string& verb = words.front();
    const std::string arg = words.size() > 1 ? words[1] : "";
    const std::string arg2 = words.size() > 2 ? words[2] : "";
    Report("step: " + step);
    if (verb == "opens") {
      QWidget* modal = QApplication::activeModalWidget();
      opened_.emplace_back(modal);
      Report("opened: " + ClassOf(modal) + " \"" + modal->windowTitle().toStdString() + "\"");
      Picture(modal);
    } else if (verb == "close") {
      if (!opened_.empty() && opened_.back()) opened_.back()->close();
    } else if (verb == "tool") {
      QAction* action = Command(arg);
      QToolBar* bar = MainWindow()->findChild<QToolBar*>();
      auto* button = action && bar ? qobject_cast<QAbstractButton*>(bar->widgetForAction(action)) : nullptr;
      if (!button) return Fail(step, "no such tool-bar button");
      if (!button->isEnabled()) return Fail(step, "the button is disabled");
      QTest::mouseClick(button, Qt::LeftButton);
    } else if (verb == "menu") {
      QAction* action = Command(arg);
      if (!action) return Fail(step, "no such menu command");
      action->trigger();
    } else if (verb == "key") {
      QTest::keySequence(MainWindow(), QKeySequence(QString::fromStdString(arg)));
    } else if (verb == "tab") {
      auto* tabs = Front()->findChild<QTabWidget*>(QString::fromStdString(arg));
      int index = -1;
      for (int i = 0; tabs && i < tabs->count(); ++i) {
        if (tabs->tabText(i).toStdString() == arg2) index = i;
      }
      if (index < 0) return Fail(step, "no such tab");
      QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    } else if (verb == "context" || verb == "select" || verb == "dclick") {
      auto* view = Front()->findChild<QAbstractItemView*>(QString::fromStdString(arg));
      if (!view) return Fail(step, "no such view");
      QPoint at = view->viewport()->rect().bottomRight() - QPoint(5, 5);
      if (arg2 != "-") {
        const QModelIndex item = Find(view, QString::fromStdString(arg2));
        if (!item.isValid()) return Fail(step, "no such item");
        view->scrollTo(item);
        at = view->visualRect(item).center();
      }
      if (verb == "context") {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
      } else if (verb == "select") {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
      } else {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
      }
    } else if (verb == "choose") {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      auto* action = menu->findChild<QAction*>(QString::fromStdString("cmd" + arg));
      if (!action) return Fail(step, "no such command in the menu");
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    } else if (verb == "press") {
      auto* button = Front()->findChild<QAbstractButton*>(QString::fromStdString(arg));
      if (!button) return Fail(step, "no such button");
      QTest::mouseClick(button, Qt::LeftButton);
    } else if (verb == "type") {
      auto* field = Front()->findChild<QLineEdit*>(QString::fromStdString(arg));
      if (!field) return Fail(step, "no such field");
      field->setFocus();
      QTest::keyClicks(field, QString::fromStdString(arg2));
    } else if (verb == "await") {
      // Its file is there: on to the next step.
    } else if (verb == "end") {
      Report("done");
      if (QAction* exit = Command("57665")) exit->trigger();
    } else {
      Fail(step, "unknown step");
    }
  }

  static QModelIndex Find(QAbstractItemView* view, const QString& text) {
    const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) return found.front();
    // A table's rows are found by any of their cells.
    for (int column = 1; column < view->model()->columnCount(); ++column) {
      const QModelIndexList inColumn = view->model()->match(view->model()->index(0, column), Qt::DisplayRole, text, 1,
                                                            Qt::MatchExactly);
      if (!inColumn.isEmpty()) return inColumn.front();
    }
    return {};
  }

  static QAction* Command(const std::string& number) {
    QMainWindow* window = MainWindow();
    return window ? window->findChild<QAction*>(QString::fromStdString("cmd" + number)) : nullptr;
  }

  // As the display shows it.
  void Picture(QWidget* dialog) {
    if (pictures_.empty()) return;
    const QPixmap shot = dialog->screen()->grabWindow(dialog->winId());
    const QString name = QString("%1/walk_%2_%3.png")
                             .arg(QString::fromStdString(pictures_))
                             .arg(++pictureCount_, 2, 10, QChar('0'))
                             .arg(QString::fromStdString(ClassOf(dialog)));
    if (!test_pictures::SaveWhole(shot.toImage(), name)) Report("picture not saved: " + name.toStdString());
  }

  void Fail(const std::string& step, const std::string& why) {
    Report("failed: \"" + step + "\": " + why);
    std::_Exit(3);
  }

  std::vector<std::string> steps_;
  std::string pictures_;
  std::size_t next_ = 0;
  std::size_t announced_ = SIZE_MAX;  // the await step told
  bool busy_ = false;
  std::chrono::steady_clock::time_point stepStarted_;
  std::vector<QPointer<QWidget>> opened_;
  QPointer<QWidget> waitingFor_;
  int shownPolls_ = 0;
  int pictureCount_ = 0;
  QTimer poll_;
};

// Runs when the application object is made: the walk waits for the main window.
void StartWalk() {
  const char* script = std::getenv("ZEMB_WALK_SCRIPT");
  if (!script) return;
  std::vector<std::string> steps;
  std::ifstream in(script);
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t") != std::string::npos && line[0] != '#') steps.push_back(line);
  }
  const char* pictures = std::getenv("ZEMB_WALK_PICTURES");
  auto* walker = new Walker(std::move(steps), pictures ? pictures : "");
  walker->setParent(QCoreApplication::instance());
}
Q_COREAPP_STARTUP_FUNCTION(StartWalk)

// From the program's first moment, before Qt says anything; only in zemb, not in the processes it starts (its
// script processes inherit the preload), which would empty the report.
__attribute__((constructor)) void OpenWalkReport() {
  const char* path = std::getenv("ZEMB_WALK_REPORT");
  if (!path || std::string_view(program_invocation_short_name) != "zemb") return;
  report = std::fopen(path, "w");
  previousHandler = qInstallMessageHandler(RecordQtMessage);
}

}  // namespace
