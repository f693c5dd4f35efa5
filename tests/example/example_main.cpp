// The devices of the example installation, for "scripts/run.sh --example": zemb_example <work folder>
// simulates the display units on a pseudo-terminal and the matrix on a loopback port, makes the work folder
// anew (whatever an earlier run left there goes) with a Resource.db of the example that points at them, and
// writes every frame they receive into traffic.log there. Standard output gets the settings, one
// "name=value" line each, and is then closed: ZEMB_COM<n> (the units' port, for the program's
// environment), matrix (the matrix's address) and traffic (the log's path). The devices run until standard
// input ends (the script that started it is gone) or SIGINT, SIGTERM or SIGHUP comes. With
// ZEMB_EXAMPLE_HOLD_MATRIX=1 in its environment the matrix's reader is held from the start until SIGUSR2
// comes (what the program sends waits in the connection): a test lets commands pile up as behind a reader
// that lags. A folder whose store a program holds (by any name) is left alone: the program's refusal on
// standard error, and exit code kStoreHeldExitCode.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "example_devices.h"
#include "example_installation.h"
#include "gui/ui_text.h"
#include "platform/problem_report.h"
#include "server/startup_config.h"
#include "server/store_lock.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTrafficName[] = "traffic.log";

// Empties the work folder of what an earlier run left: its store, the options and logs put beside it, what the
// program wrote there. A folder that holds files and no traffic log of an earlier run is not one this program
// made, and is refused: a mistaken argument removes nothing. The reason it cannot be made anew, or empty.
std::string MakeFolderAnew(const fs::path& work) {
  std::error_code ec;
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator entry(work, ec), end; !ec && entry != end; entry.increment(ec)) {
    leftovers.push_back(entry->path());
  }
  if (ec) return "cannot make or read the folder " + work.string() + ": " + ec.message();
  if (!leftovers.empty() && !fs::exists(fs::symlink_status(work / kTrafficName))) {
    return work.string() + " is not empty and holds no " + kTrafficName + " of an earlier run: name a new or " +
           "empty folder";
  }
  for (const fs::path& leftover : leftovers) {
    fs::remove_all(leftover, ec);
    if (ec) return "cannot remove " + leftover.string() + ": " + ec.message();
  }
  return {};
}

// Until standard input ends or a stop signal comes (the signals are blocked, so they wait on fd); lets go
// of the matrix's reader on the way.
void WaitForTheEnd(int signals, sim::MatrixTcpSimulator& matrix) {
  pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {signals, POLLIN, 0}};
  while (true) {
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) {
      signalfd_siginfo signal{};
      if (::read(signals, &signal, sizeof signal) != sizeof signal || signal.ssi_signo != SIGUSR2) return;
      matrix.ResumeReading();
    }
    if (watched[0].revents != 0) {
      char buffer[256];
      const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetProblemLanguage(IsChineseInterface(kInterfaceLanguage));
  if (argc != 2) {
    std::fprintf(stderr, "usage: zemb_example <work folder>\n");
    return 2;
  }
  // Blocked before the simulators start their threads, so that only the wait below takes them.
  sigset_t stop;
  sigemptyset(&stop);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR2}) sigaddset(&stop, signal);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  const int signals = ::signalfd(-1, &stop, SFD_CLOEXEC);
  ::signal(SIGPIPE, SIG_IGN);

  const fs::path work = fs::absolute(argv[1]);
  const fs::path store = work / kResourceDbName;
  std::error_code ec;
  fs::create_directories(work, ec);
  // A program that runs on the folder, or on its store by another name, keeps it: nothing is removed or made.
  // The lock goes once the store is made, for the program that starts on it.
  std::optional<StoreLock> lock(std::in_place, work, store);
  if (lock->Refusal()) {
    const platform::WORDS refusal = StoreRefusalWords(store, *lock->Refusal());
    std::fprintf(stderr, "zemb_example: %s\n", platform::InProblemLanguage(refusal).c_str());
    return kStoreHeldExitCode;
  }
  if (const std::string error = MakeFolderAnew(work); !error.empty()) {
    std::fprintf(stderr, "zemb_example: %s\n", error.c_str());
    return 1;
  }

  const fs::path trafficFile = work / kTrafficName;
  example::ExampleDevices devices(trafficFile);
  if (signals < 0 || !devices.Ok()) {
    std::fprintf(stderr, "zemb_example: cannot write %s\n", trafficFile.c_str());
    return 1;
  }
  sim::MatrixTcpSimulator& matrix = devices.Matrix();
  if (const char* hold = std::getenv("ZEMB_EXAMPLE_HOLD_MATRIX"); hold && std::string(hold) == "1") matrix.StopReading();

  const std::string error = example::MakeExampleStore(store, matrix.ControlString());
  if (!error.empty()) {
    std::fprintf(stderr, "zemb_example: %s\n", error.c_str());
    return 1;
  }
  lock.reset();
  std::printf("ZEMB_%s=%s\nmatrix=127.0.0.1:%u\ntraffic=%s\n", devices.UnitPort().c_str(),
              devices.Units().SlavePath().c_str(), static_cast<unsigned>(matrix.Port()), trafficFile.c_str());
  std::fclose(stdout);

  WaitForTheEnd(signals, matrix);
  return 0;
}
