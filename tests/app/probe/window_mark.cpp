// A plug-in preloaded into zemb that makes the file ZEMB_WINDOW_MARK names once the program's main window is
// first shown: the tests' sign that the start is over, whatever the program catches or writes before.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class WindowMark : public QObject {
 public:
  explicit WindowMark(std::string path) : path_(std::move(path)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QMainWindow*>(watched)) {
      if (std::FILE* mark = std::fopen(path_.c_str(), "w")) {
        std::fputs("shown\n", mark);
        std::fclose(mark);
      }
      QCoreApplication::instance()->removeEventFilter(this);
    }
    return false;
  }

 private:
  const std::string path_;
};

// Runs when the application object is made: only in zemb's, a window program's, whatever zemb was started as (a
// copy of its file under another name, a link), and in none of the processes it starts (they inherit the preload).
void StartWindowMark() {
  const char* path = std::getenv("ZEMB_WINDOW_MARK");
  if (!path || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  auto* mark = new WindowMark(path);
  mark->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(mark);
}
Q_COREAPP_STARTUP_FUNCTION(StartWindowMark)

}  // namespace
