/*
 * Opens the Qt application on its display, or ends the process with a one-line refusal when Qt
 * cannot. The refusal is worded before QApplication is constructed, so the message handler only
 * has to print it. While the constructor runs, a temporary handler keeps ordinary messages and
 * turns a fatal one into the refusal and exit code 1. The kept messages travel out with the
 * application, and the caller decides when they are said.
 */
#include "app/display_start.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/problem_report.h"
#include "platform/words.h"

namespace {

// What the handler needs; it lives only while the application is being made (Qt's handler is a plain
// function).
struct DISPLAY_START {
  std::string refusal;  // the line that ends the program when the display cannot be opened
  std::vector<TOOLKIT_MESSAGE> kept;
};
// Points at the DISPLAY_START on OpenApplicationOnDisplay's stack while KeepOrRefuse is installed.
// The handler uses it without a null check, so it is set before the handler goes in and cleared
// after the handler comes out.
DISPLAY_START* starting = nullptr;

// The platform Qt is to open, and what chose it.
struct PLATFORM_CHOICE {
  std::string name = "xcb";
  std::string chosenBy;  // empty for Qt's default
};

PLATFORM_CHOICE ChosenPlatform(int argc, char** argv) {
  // The loop stops one short of the end so that argv[i + 1] is a real value; a trailing -platform
  // is passed over. The first match wins, and an option wins over the environment variable.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "-platform" || option == "--platform") return {argv[i + 1], std::string(option)};
  }
  const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
  if (!chosen.isEmpty()) return {chosen.toStdString(), "QT_QPA_PLATFORM"};
  return {};
}

platform::WORDS RefusalWords(const PLATFORM_CHOICE& platform) {
  const platform::WORDS virtualDisplay{"`bash scripts/run.sh`, which starts a virtual one",
                                       "`bash scripts/run.sh` 启动（它会启动一个虚拟显示器）"};
  // rfind from position 0 is a starts-with test, so a name with something after "xcb" still gets
  // the DISPLAY wording below. The default is xcb, so whatever enters this branch was chosen by an
  // option or the variable, and chosenBy is not empty.
  if (platform.name.rfind("xcb", 0) != 0) {
    return platform::WORDS{"the display platform \"" + platform.name + "\" (" + platform.chosenBy +
                               ") cannot start; start zemb on an X display, or without " + platform.chosenBy + " with ",
                           "显示平台“" + platform.name + "”（" + platform.chosenBy + "）无法启动；请在 X 显示器上启动 "
                               "zemb，或不设 " + platform.chosenBy + "，用 "} +
           virtualDisplay;
  }
  const QByteArray display = qgetenv("DISPLAY");
  if (display.isEmpty()) {
    return platform::WORDS{"no display: DISPLAY is not set; start zemb on a display, or with ",
                           "没有显示器：未设置 DISPLAY；请在显示器上启动 zemb，或用 "} +
           virtualDisplay;
  }
  return platform::WORDS{"the display " + display.toStdString() + " (DISPLAY) cannot be opened; start zemb on a "
                             "display that runs, or without DISPLAY with ",
                         "显示器 " + display.toStdString() + "（DISPLAY）无法打开；请在运行中的显示器上启动 zemb，或不设 "
                             "DISPLAY，用 "} +
         virtualDisplay;
}

std::string RefusalLine(const PLATFORM_CHOICE& platform) { return platform::InProblemLanguage(RefusalWords(platform)); }

void KeepOrRefuse(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt aborts when this returns: the program ends here, as a refusal rather than a crash.
    std::fprintf(stderr, "zemb: %s\n", starting->refusal.c_str());
    // _Exit runs no destructors or atexit handlers and need not write out stdio buffers, so the
    // line is flushed first.
    std::fflush(stderr);
    std::_Exit(1);
  }
  starting->kept.push_back({type, context.category ? context.category : "", text});
}

}  // namespace

DISPLAY_APPLICATION OpenApplicationOnDisplay(int& argc, char** argv) {
  // The platform is read before QApplication is constructed, because QApplication takes the
  // options it recognises out of argc and argv.
  DISPLAY_START start{RefusalLine(ChosenPlatform(argc, argv)), {}};
  starting = &start;
  const QtMessageHandler previous = qInstallMessageHandler(KeepOrRefuse);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  starting = nullptr;
  return {std::move(application), std::move(start.kept)};
}

void DISPLAY_APPLICATION::SayKeptMessages() {
  // exchange empties kept before the first message goes out, so a second call says nothing.
  for (const TOOLKIT_MESSAGE& message : std::exchange(kept, {})) {
    qt_message_output(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.c_str()), message.text);
  }
}

bool DisplayIsSeen() {
  // Ask this once the application exists: before that the platform name is empty and only the
  // variable would decide.
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal" && qgetenv("ZEMB_DISPLAY_UNSEEN") != "1";
}
