#pragma once
// A private X display (Xvfb) for the tests that run the built zemb as the operator's desktop runs it; only
// holders of its key may connect.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "zemb_process.h"

namespace zemb_process {

// Asks the process to stop (SIGTERM) and, when it has not ended within the bound, kills it.
inline void StopProcess(pid_t pid, std::chrono::seconds bound) {
  kill(pid, SIGTERM);
  int status = 0;
  AwaitEnd(pid, status, bound);
}

inline bool RunToEnd(const std::vector<std::string>& args, const std::filesystem::path& errFile) {
  const pid_t pid = Spawn(args, EnvironmentWith({}), errFile);
  int status = 0;
  return pid > 0 && WaitForExit(pid, status, std::chrono::seconds(30)) && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A private X display for the test: only holders of its key may connect.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::filesystem::path& folder) : folder_(folder) {
    auth_ = folder / "Xauthority";
    test_support::WriteBytes(auth_, "");
    std::filesystem::permissions(auth_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ifstream random("/dev/urandom", std::ios::binary);
    unsigned char bytes[16];
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    for (unsigned char b : bytes) {
      static constexpr char kHex[] = "0123456789abcdef";
      cookie_ += kHex[b >> 4];
      cookie_ += kHex[b & 15];
    }
    if (!AddKey(":0")) return;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    pid_ = Spawn({"Xvfb", "-displayfd", "3", "-auth", auth_.string(), "-nolisten", "tcp", "-screen",
                                "0", "1920x1080x24"},
                               EnvironmentWith({}), folder / "xvfb.log", pipeFds[1]);
    close(pipeFds[1]);
    std::string number;
    pollfd readable{pipeFds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&readable, 1, 30000) == 1 && read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeFds[0]);
    if (!number.empty() && AddKey(":" + number)) display_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Empty when the display did not start.
  const std::string& Display() const { return display_; }
  // The environment settings ("NAME=value") of a Qt program shown on this display. No session bus runs for
  // it: the D-Bus library is told so, or it would fork to launch one in the middle of every start.
  std::vector<std::string> ProgramSettings() const {
    return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_, "XAUTHORITY=" + auth_.string(),
            "DBUS_SESSION_BUS_ADDRESS=disabled:"};
  }
  const std::filesystem::path& Authority() const { return auth_; }
  std::string Log() const { return test_support::ReadBytes(folder_ / "xvfb.log"); }

 private:
  bool AddKey(const std::string& display) {
    return RunToEnd({"xauth", "-q", "-f", auth_.string(), "add", display, ".", cookie_}, folder_ / "xauth.log");
  }

  std::filesystem::path folder_, auth_;
  std::string cookie_, display_;
  pid_t pid_ = -1;
};

}  // namespace zemb_process
