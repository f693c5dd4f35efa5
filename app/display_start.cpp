#include "app/display_start.h"

#include <QApplication>
#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A message Qt logged while the application was being made, kept for the handler that was installed.
struct KEPT_MESSAGE {
  QtMsgType type;
  std::string category;
  QString text;
};

// What the handler needs; it lives only while the application is being made (Qt's handler is a plain
// function).
struct DISPLAY_START {
  std::string refusal;  // the line that ends the program when the display cannot be opened
  std::vector<KEPT_MESSAGE> kept;
};
DISPLAY_START* starting = nullptr;

std::string PlatformName(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform") return argv[i + 1];
  }
  const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
  return chosen.isEmpty() ? std::string("xcb") : chosen.toStdString();
}

std::string RefusalLine(const std::string& platform) {
  constexpr std::string_view kVirtual = "`bash scripts/run.sh`, which starts a virtual one";
  if (platform.rfind("xcb", 0) != 0) {
    return "the display platform \"" + platform + "\" (QT_QPA_PLATFORM) cannot start; start zemb on an X display, "
           "or without QT_QPA_PLATFORM with " + std::string(kVirtual);
  }
  const QByteArray display = qgetenv("DISPLAY");
  if (display.isEmpty()) {
    return "no display: DISPLAY is not set; start zemb on a display, or with " + std::string(kVirtual);
  }
  return "the display " + display.toStdString() + " (DISPLAY) cannot be opened; start zemb on a display that runs, "
         "or without DISPLAY with " + std::string(kVirtual);
}

void KeepOrRefuse(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt aborts when this returns: the program ends here, as a refusal rather than a crash.
    std::fprintf(stderr, "zemb: %s\n", starting->refusal.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  starting->kept.push_back({type, context.category ? context.category : "", text});
}

}  // namespace

std::unique_ptr<QApplication> OpenApplicationOnDisplay(int& argc, char** argv) {
  DISPLAY_START start{RefusalLine(PlatformName(argc, argv)), {}};
  starting = &start;
  const QtMessageHandler previous = qInstallMessageHandler(KeepOrRefuse);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  starting = nullptr;
  // The display opened: what Qt said meanwhile goes where it would have gone.
  for (const KEPT_MESSAGE& message : start.kept) {
    qt_message_output(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.c_str()), message.text);
  }
  return application;
}
