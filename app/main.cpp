// The operator's window and the engine in one process.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow frame;
  frame.setWindowTitle(QStringLiteral("ZEMB"));
  frame.showMaximized();
  return app.exec();
}
