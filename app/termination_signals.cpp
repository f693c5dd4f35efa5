#include "app/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <chrono>

#include "platform/stop_latch.h"

namespace {

// The signal handler only writes one byte into this pair; the window's thread reads it once the window is
// there. It also sets the program's stop latch, so that the pauses of a device operation the window's thread
// is in, or the start's, end at once.
int g_signalPipe[2] = {-1, -1};
platform::StopLatch* g_programStop = nullptr;
// A signal that came before CatchTerminationSignals took the two over.
volatile sig_atomic_t g_earlySignal = 0;

// How long the loops of ended dialogs get to return before the window closes inside them anyway.
constexpr std::chrono::milliseconds kDialogUnwindBound{1000};
constexpr int kUnwindPollMs = 10;

void RememberTerminationSignal(int) { g_earlySignal = 1; }

void HandleTerminationSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

void OnTerminationSignal(int) {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
  g_programStop->Set();
  errno = savedErrno;
}

// Ends the menus and modal dialogs that are up, the top one first, as Escape and Cancel end them: a plan
// dialog so stops and joins its runner. A window that stays up ends the attempt.
void EndMenusAndDialogs() {
  for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget()) {
    popup->close();
    if (QApplication::activePopupWidget() == popup) break;
  }
  for (QWidget* modal = QApplication::activeModalWidget(); modal; modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    if (QApplication::activeModalWidget() == modal) break;
  }
}

// The window closes (and the server shuts down) once the loops of the ended dialogs have returned, so
// that no caller of a dialog goes on over a stopped server; a loop that does not return within the bound
// is ended by the close.
void EndDialogsThenClose(const QPointer<QWidget>& window, std::chrono::steady_clock::time_point giveUp) {
  if (!window) return;
  EndMenusAndDialogs();
  if (QThread::currentThread()->loopLevel() > 1 && std::chrono::steady_clock::now() < giveUp) {
    QTimer::singleShot(kUnwindPollMs, window, [window, giveUp] { EndDialogsThenClose(window, giveUp); });
    return;
  }
  window->close();
}

}  // namespace

void RememberEarlyTerminationSignals(int, char**, char**) { HandleTerminationSignals(RememberTerminationSignal); }

void CatchTerminationSignals() {
  if (g_signalPipe[0] >= 0) return;
  g_programStop = &platform::ProgramStop();
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) {
    HandleTerminationSignals(SIG_DFL);
    if (g_earlySignal) g_programStop->Set();
    return;
  }
  HandleTerminationSignals(OnTerminationSignal);
  // Looked at once the handler is in place, so that none is lost in between.
  if (g_earlySignal) OnTerminationSignal(SIGTERM);
}

void CloseOnTerminationSignal(QWidget& window) {
  if (g_signalPipe[0] < 0) return;
  // The bytes of signals that came before wait in the pair: the first turn of the loop closes the window.
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char buffer[16];
    while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    EndDialogsThenClose(&window, std::chrono::steady_clock::now() + kDialogUnwindBound);
  });
}
