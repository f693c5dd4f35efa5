// A plug-in preloaded into zemb that makes the file ZEMB_WINDOW_MARK names once the program's main window is
// first shown: the tests' sign that the start is over, whatever the program catches or writes before; and the
// file ZEMB_BOX_MARK names once a message box is first shown.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

class WindowMark : public QObject {
 public:
  WindowMark(const char* window, const char* box) : window_(window ? window : ""), box_(box ? box : "") {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (!window_.empty() && qobject_cast<QMainWindow*>(watched)) Mark(std::exchange(window_, {}));
    if (!box_.empty() && qobject_cast<QMessageBox*>(watched)) Mark(std::exchange(box_, {}));
    if (window_.empty() && box_.empty()) QCoreApplication::instance()->removeEventFilter(this);
    return false;
  }

 private:
  static void Mark(const std::string& path) {
    if (std::FILE* mark = std::fopen(path.c_str(), "w")) {
      std::fputs("shown\n", mark);
      std::fclose(mark);
    }
  }

  std::string window_;
  std::string box_;
};

// Runs when the application object is made: only in a window program's (zemb's whatever it was started as, a copy
// of its file under another name or a link, and zemb_store_check's), and in none of the processes zemb starts
// (they inherit the preload).
void StartWindowMark() {
  const char* window = std::getenv("ZEMB_WINDOW_MARK");
  const char* box = std::getenv("ZEMB_BOX_MARK");
  if ((!window && !box) || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  auto* mark = new WindowMark(window, box);
  mark->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(mark);
}
Q_COREAPP_STARTUP_FUNCTION(StartWindowMark)

}  // namespace
