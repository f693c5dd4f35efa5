// The lock files of the serial convention: one whose process lives holds the port, by the device's name as given
// or as its links lead; one left over, or that holds no process id, holds nothing, and is read without waiting.
#include "platform/serial_lock_file.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"
#include "waiting_child.h"

namespace {

namespace fs = std::filesystem;

TEST(SerialLockFile, NamesTheLiveProcessOfTheDevicesLockFile) {
  test_support::TempFolder temp;
  const fs::path devices = temp.Path() / "dev", first = temp.Path() / "run-lock", second = temp.Path() / "var-lock";
  for (const fs::path& folder : {devices, first, second, temp.Path() / "by-id"}) fs::create_directories(folder);
  test_support::WriteBytes(devices / "ttyFAKE0", "");
  const fs::path byId = temp.Path() / "by-id" / "usb-FTDI_FT232R-if00-port0";
  fs::create_symlink(devices / "ttyFAKE0", byId);
  const test_support::WaitingChild living([] { return true; });
  const pid_t live = living.Pid();
  ASSERT_GT(live, 0);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);

  const struct {
    const char* what;
    fs::path lockFile;  // written with text, or a fifo when text is null
    const char* text;
    fs::path device;
    pid_t holder;
  } cases[] = {
      {"the convention's text", first / "LCK..ttyFAKE0", nullptr, devices / "ttyFAKE0", live},
      {"a bare number", second / "LCK..ttyFAKE0", "", devices / "ttyFAKE0", live},
      {"asked through a link", first / "LCK..ttyFAKE0", nullptr, byId, live},
      {"named after the link", first / "LCK..usb-FTDI_FT232R-if00-port0", nullptr, byId, live},
      {"another device's", first / "LCK..ttyFAKE1", nullptr, devices / "ttyFAKE0", 0},
      {"a process that ended", first / "LCK..ttyFAKE0", "ended", devices / "ttyFAKE0", 0},
      {"this process", first / "LCK..ttyFAKE0", "self", devices / "ttyFAKE0", 0},
      {"no number", first / "LCK..ttyFAKE0", "uucp\n", devices / "ttyFAKE0", 0},
      {"a number and more", first / "LCK..ttyFAKE0", "1x\n", devices / "ttyFAKE0", 0},
      {"a fifo", first / "LCK..ttyFAKE0", "fifo", devices / "ttyFAKE0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = c.text == nullptr ? "      " + std::to_string(live) + "\n"
                             : std::string(c.text).empty()       ? std::to_string(live)
                             : std::string(c.text) == "ended"    ? std::to_string(ended) + "\n"
                             : std::string(c.text) == "self"     ? std::to_string(::getpid()) + "\n"
                                                                 : std::string(c.text);
    if (text == "fifo") {
      ASSERT_EQ(::mkfifo(c.lockFile.c_str(), 0644), 0);
    } else {
      test_support::WriteBytes(c.lockFile, text);
    }
    EXPECT_EQ(platform::SerialLockFileHolder(c.device, {first, second}), c.holder);
    fs::remove(c.lockFile);
  }
}

// The lock folder is everyone's: a lock file that leads to a terminal is not read, which would take that terminal's
// input from the program it is for.
TEST(SerialLockFile, OfAnotherTerminalIsNotRead) {
  test_support::TempFolder temp;
  int master = -1, terminal = -1;
  char name[64] = {};
  ASSERT_EQ(::openpty(&master, &terminal, name, nullptr, nullptr), 0);
  const std::string typed = std::to_string(::getppid()) + "\n";
  ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  fs::create_symlink(name, temp.Path() / "LCK..ttyFAKE0");
  EXPECT_EQ(platform::SerialLockFileHolder(temp.Path() / "ttyFAKE0", {temp.Path()}), 0);
  ::fcntl(terminal, F_SETFL, O_NONBLOCK);
  char got[64] = {};
  EXPECT_EQ(::read(terminal, got, sizeof got), static_cast<ssize_t>(typed.size())) << "the terminal's input is still there";
  ::close(master);
  ::close(terminal);
}

}  // namespace
