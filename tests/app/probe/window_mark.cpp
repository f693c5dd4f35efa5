// A plug-in preloaded into zemb that makes the file ZEMB_WINDOW_MARK names once the program's main window is
// first shown: the tests' sign that the start is over, whatever the program catches or writes before.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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

// Runs when the application object is made; only in zemb, not in the processes it starts (they inherit the
// preload).
void StartWindowMark() {
  const char* path = std::getenv("ZEMB_WINDOW_MARK");
  if (!path || std::string_view(program_invocation_short_name) != "zemb") return;
  auto* mark = new WindowMark(path);
  mark->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(mark);
}
Q_COREAPP_STARTUP_FUNCTION(StartWindowMark)

}  // namespace
