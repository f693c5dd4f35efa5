// The lock files of the serial convention: one whose process lives, and has the port open where it may be looked
// at, holds the port, by the device's name as given or as its links lead; one left over, or that holds no process
// id, holds nothing. The folder is everyone's: nothing but a regular file is opened, nothing is waited for. This
// process's own lock file is made whole and never through a link, replaces one left over and goes with its object.
#include "platform/serial_lock_file.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_descriptor.h"
#include "test_support.h"
#include "waiting_child.h"

namespace {

namespace fs = std::filesystem;
using platform::SerialLockFile;
using test_support::WaitingChild;

// A pseudo-terminal for a serial port, and a link to it as /dev/serial/by-id/... would be. This process has both its
// ends, and so has a child it starts.
class Terminal {
 public:
  explicit Terminal(const fs::path& folder) {
    char name[64] = {};
    if (::openpty(&master_, &terminal_, name, nullptr, nullptr) != 0) return;
    path_ = name;
    byId_ = folder / "usb-FTDI_FT232R-if00-port0";
    fs::create_symlink(path_, byId_);
  }
  ~Terminal() {
    ::close(master_);
    ::close(terminal_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const fs::path& Path() const { return path_; }
  const fs::path& ById() const { return byId_; }
  int Fd() const { return terminal_; }
  // Its own lock file's name: LCK..<the terminal's name>.
  std::string LockName() const { return "LCK.." + path_.filename().string(); }

 private:
  int master_ = -1, terminal_ = -1;
  fs::path path_, byId_;
};

// The convention's text: the process id right-aligned in ten characters, and a line's end.
std::string Convention(pid_t pid) {
  char text[16] = {};
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

pid_t EndedProcess() {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  return ended;
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(SerialLockFile, NamesTheLiveProcessThatHasThePortOpen) {
  test_support::TempFolder temp;
  const fs::path first = temp.Path() / "run-lock", second = temp.Path() / "var-lock";
  for (const fs::path& folder : {first, second}) fs::create_directories(folder);
  const Terminal terminal(temp.Path());
  ASSERT_FALSE(terminal.Path().empty());
  const WaitingChild holding([] { return true; });
  ASSERT_GT(holding.Pid(), 0);
  const WaitingChild without([&] { return ::close(terminal.Fd()) == 0; });
  ASSERT_GT(without.Pid(), 0);
  const pid_t live = holding.Pid(), ended = EndedProcess();
  const std::string own = terminal.LockName(), ofLink = "LCK.." + terminal.ById().filename().string();

  const struct {
    const char* what;
    fs::path lockFile;
    std::string text;
    fs::path device;
    pid_t holder;
  } cases[] = {
      {"the convention's text", first / own, Convention(live), terminal.Path(), live},
      {"a bare number", second / own, std::to_string(live), terminal.Path(), live},
      {"asked through a link", first / own, Convention(live), terminal.ById(), live},
      {"named after the link", first / ofLink, Convention(live), terminal.ById(), live},
      {"another device's", first / "LCK..ttyFAKE1", Convention(live), terminal.Path(), 0},
      {"a process that ended", first / own, Convention(ended), terminal.Path(), 0},
      {"this process", first / own, Convention(::getpid()), terminal.Path(), 0},
      {"a live process without the port", first / own, Convention(without.Pid()), terminal.Path(), 0},
      // Root's first process, which only root may look at: another user cannot tell that it has not the port.
      {"the first process", first / own, Convention(1), terminal.Path(), ::geteuid() == 0 ? 0 : 1},
      {"no number", first / own, "uucp\n", terminal.Path(), 0},
      {"a number and more", first / own, "1x\n", terminal.Path(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::WriteBytes(c.lockFile, c.text);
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

// Whether process pid waits in an open (a fifo's, for its other end).
bool WaitsInOpen(pid_t pid) {
  const std::string waiting = std::to_string(SYS_openat) + " ";
  return test_support::ReadBytes("/proc/" + std::to_string(pid) + "/syscall").rfind(waiting, 0) == 0;
}

// Anything but a regular file at a lock file's name holds nothing and is not opened: not the file a link leads to
// (which names the port's live holder), a fifo (with no writer an open would wait; a writer that waits for its
// reader would get through), a folder or a device.
TEST(SerialLockFile, NothingButARegularFileIsOpened) {
  test_support::TempFolder temp;
  const fs::path locks = temp.Path() / "locks";
  fs::create_directories(locks);
  const Terminal terminal(temp.Path());
  ASSERT_FALSE(terminal.Path().empty());
  const WaitingChild holding([] { return true; });
  ASSERT_GT(holding.Pid(), 0);
  const fs::path file = locks / terminal.LockName(), named = temp.Path() / "named";
  test_support::WriteBytes(named, Convention(holding.Pid()));
  enum class ENTRY { kLink, kFifo, kFifoAWriterWaitsAt, kFolder, kDevice };
  const struct {
    const char* what;
    ENTRY entry;
  } cases[] = {{"a link to a lock file", ENTRY::kLink},
               {"a fifo", ENTRY::kFifo},
               {"a fifo a writer waits at", ENTRY::kFifoAWriterWaitsAt},
               {"a folder", ENTRY::kFolder},
               {"the terminal's device", ENTRY::kDevice}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.entry == ENTRY::kDevice && ::geteuid() != 0) continue;  // only root makes devices
    struct stat device {};
    ASSERT_EQ(::stat(terminal.Path().c_str(), &device), 0);
    switch (c.entry) {
      case ENTRY::kLink: ASSERT_EQ(::symlink(named.c_str(), file.c_str()), 0); break;
      case ENTRY::kFifo:
      case ENTRY::kFifoAWriterWaitsAt: ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); break;
      case ENTRY::kFolder: ASSERT_EQ(::mkdir(file.c_str(), 0755), 0); break;
      case ENTRY::kDevice: ASSERT_EQ(::mknod(file.c_str(), S_IFCHR | 0600, device.st_rdev), 0); break;
    }
    // An open of what is watched is told to the watch when the open is done.
    const platform::FileDescriptor opens(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_GE(::inotify_add_watch(opens.get(), (c.entry == ENTRY::kLink ? named : file).c_str(), IN_OPEN), 0);
    pid_t writer = 0;
    if (c.entry == ENTRY::kFifoAWriterWaitsAt) {
      writer = ::fork();
      if (writer == 0) ::_exit(::open(file.c_str(), O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1);
      const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!WaitsInOpen(writer) && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_TRUE(WaitsInOpen(writer)) << "the writer does not wait for its reader";
    }
    EXPECT_EQ(platform::SerialLockFileHolder(terminal.Path(), {locks}), 0);
    char event[sizeof(inotify_event) + 256];
    EXPECT_LT(::read(opens.get(), event, sizeof event), 0) << "it was opened";
    if (writer > 0) {
      EXPECT_TRUE(WaitsInOpen(writer)) << "the writer got through";
      ::kill(writer, SIGKILL);
      ::waitpid(writer, nullptr, 0);
    }
    fs::remove(file);
  }
}

// This process's lock file: in the first folder that takes it, by the device's own name, in the convention's text
// and readable by every user's serial program; nothing else is left in the folder, and it goes with its object,
// unless another program has put its own in its place meanwhile.
TEST(SerialLockFile, OfThisProcessIsMadeWholeInTheFirstFolderThatTakesItAndGoesWithIt) {
  test_support::TempFolder temp;
  const fs::path missing = temp.Path() / "missing", locks = temp.Path() / "locks";
  fs::create_directories(locks);
  const Terminal terminal(temp.Path());
  ASSERT_FALSE(terminal.Path().empty());
  const fs::path file = locks / terminal.LockName();
  pid_t holder = -1;
  {
    const auto held = SerialLockFile::Take(terminal.ById(), {missing, locks}, &holder);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(holder, 0);
    EXPECT_EQ(held->File(), file);
    EXPECT_EQ(test_support::ReadBytes(file), Convention(::getpid()));
    EXPECT_EQ(Entries(locks), std::vector<std::string>{terminal.LockName()});
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
  {
    const auto held = SerialLockFile::Take(terminal.Path(), {locks}, &holder);
    ASSERT_NE(held, nullptr);
    test_support::WriteBytes(file, Convention(1));
  }
  EXPECT_EQ(test_support::ReadBytes(file), Convention(1)) << "another program's lock file is left alone";
  fs::remove(file);
  EXPECT_EQ(SerialLockFile::Take(terminal.Path(), {missing}, &holder), nullptr);
  EXPECT_EQ(holder, 0) << "no folder takes it: no holder";
}

// A lock file there already is replaced when it holds nothing, whatever it is: never written through, nor what a
// link at its name leads to. One whose process holds the port keeps it; one of this process stays its own.
TEST(SerialLockFile, OfThisProcessReplacesOneLeftOver) {
  test_support::TempFolder temp;
  const fs::path locks = temp.Path() / "locks";
  fs::create_directories(locks);
  const Terminal terminal(temp.Path());
  ASSERT_FALSE(terminal.Path().empty());
  const WaitingChild holding([] { return true; });
  ASSERT_GT(holding.Pid(), 0);
  const WaitingChild without([&] { return ::close(terminal.Fd()) == 0; });
  ASSERT_GT(without.Pid(), 0);
  const fs::path file = locks / terminal.LockName(), led = temp.Path() / "led-to", nothing = temp.Path() / "nothing";
  enum class ENTRY { kFile, kLink, kLinkToNothing, kFifo };
  const struct {
    const char* what;
    ENTRY entry;
    std::string text;  // the file's, or the one the link leads to
    bool replaced;
    pid_t holder;
  } cases[] = {
      {"of a process that ended", ENTRY::kFile, Convention(EndedProcess()), true, 0},
      {"of a live process without the port", ENTRY::kFile, Convention(without.Pid()), true, 0},
      {"without a number", ENTRY::kFile, "uucp\n", true, 0},
      {"empty", ENTRY::kFile, "", true, 0},
      {"a link to the port's holder's", ENTRY::kLink, Convention(holding.Pid()), true, 0},
      {"a link to nothing", ENTRY::kLinkToNothing, "", true, 0},
      {"a fifo", ENTRY::kFifo, "", true, 0},
      {"of the port's holder", ENTRY::kFile, Convention(holding.Pid()), false, holding.Pid()},
      {"of this process", ENTRY::kFile, Convention(::getpid()), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    switch (c.entry) {
      case ENTRY::kFile: test_support::WriteBytes(file, c.text); break;
      case ENTRY::kLink:
        test_support::WriteBytes(led, c.text);
        fs::create_symlink(led, file);
        break;
      case ENTRY::kLinkToNothing: fs::create_symlink(nothing, file); break;
      case ENTRY::kFifo: ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); break;
    }
    pid_t holder = -1;
    {
      const auto held = SerialLockFile::Take(terminal.Path(), {locks}, &holder);
      EXPECT_EQ(held != nullptr, c.replaced);
      EXPECT_EQ(holder, c.holder);
      // Read only then: a fifo's read would wait for a writer.
      ASSERT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
      if (c.replaced) {
        EXPECT_EQ(test_support::ReadBytes(file), Convention(::getpid()));
      } else {
        EXPECT_EQ(test_support::ReadBytes(file), c.text);
      }
      if (c.entry == ENTRY::kLink) {
        EXPECT_EQ(test_support::ReadBytes(led), c.text) << "what the link led to is as it was";
      }
      EXPECT_FALSE(fs::exists(fs::symlink_status(nothing))) << "nothing is made where a link leads";
      EXPECT_EQ(Entries(locks), std::vector<std::string>{terminal.LockName()});
    }
    EXPECT_EQ(fs::exists(fs::symlink_status(file)), !c.replaced);
    fs::remove(file);
    fs::remove(led);
  }
}

}  // namespace
