#include "app/starter_notice.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>

void TellStarterTheStoreIsHeld() {
  const char* given = std::getenv("ZEMB_HOLDS_STORE_FD");
  if (!given) return;
  const std::string_view text(given);
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  ::unsetenv("ZEMB_HOLDS_STORE_FD");
  struct stat pipe {};
  if (error != std::errc() || end != text.data() + text.size() || fd < 3 || ::fstat(fd, &pipe) != 0 ||
      !S_ISFIFO(pipe.st_mode)) {
    return;
  }
  // A starter that was killed has left no reader: the write then fails on this thread, without the signal that
  // would end the program.
  sigset_t pipeSignal, before;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  const bool broken = ::write(fd, "held\n", 5) < 0 && errno == EPIPE;
  if (broken && !sigismember(&before, SIGPIPE)) {
    const timespec now{};
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(fd);
}
