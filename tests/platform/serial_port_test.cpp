#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/lock_holder.h"
#include "platform/serial_port.h"
#include "sim/serial_port_holder.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"
#include "waiting_child.h"

namespace serial_port_test {
// A system that refuses flock for another reason than a holder, for the test that asks for one.
bool g_flockRefused = false;
}  // namespace serial_port_test

// Every flock of this test program comes here and goes on to the system's, but those of that test.
extern "C" int flock(int fd, int operation) {
  if (serial_port_test::g_flockRefused) {
    errno = ENOLCK;
    return -1;
  }
  using Flock = int (*)(int, int);
  static const auto system = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
  return system(fd, operation);
}

namespace {

// What an open told of the port's holder: its process, whether it is a copy of the program, its name.
struct SEEN {
  pid_t pid = 0;
  bool copy = false;
  std::string name;
  friend bool operator==(const SEEN&, const SEEN&) = default;
};
void PrintTo(const SEEN& seen, std::ostream* out) {
  *out << "{" << seen.pid << ", " << (seen.copy ? "a copy" : "not a copy") << ", \"" << seen.name << "\"}";
}
std::optional<SEEN> Seen(const std::optional<platform::LOCK_HOLDER>& holder) {
  if (!holder) return std::nullopt;
  return SEEN{holder->pid, holder->copy, holder->name};
}

using namespace std::chrono_literals;
using platform::LINK_STATUS;
using platform::SERIAL_OPEN_ERROR;
using platform::SerialPort;
using Clock = std::chrono::steady_clock;

std::span<const std::uint8_t> View(const std::vector<std::uint8_t>& bytes) { return bytes; }

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = SerialPort::Open(unit_.SlavePath());
    ASSERT_NE(port_, nullptr);
  }
  sim::SerialUnitSimulator unit_;
  std::unique_ptr<SerialPort> port_;
};

TEST_F(SerialPortTest, OpeningPutsTheLineInRawModeAndKeepsItsSpeed) {
  const auto t = unit_.LineSettings();
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t->c_oflag & OPOST, 0u);
  EXPECT_EQ(t->c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(t->c_cflag & CRTSCTS, 0u);
  EXPECT_NE(t->c_cflag & CLOCAL, 0u);
  EXPECT_NE(t->c_cflag & CREAD, 0u);
  EXPECT_TRUE(port_->GetLine().has_value());
}

TEST_F(SerialPortTest, AModeStringSetsSpeedAndFramingOnTheLine) {
  ASSERT_TRUE(port_->ApplyMode("9600,N,8,1"));
  auto t = unit_.LineSettings();
  EXPECT_EQ(cfgetospeed(&*t), B9600);
  EXPECT_EQ(t->c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t->c_cflag & (PARENB | CSTOPB), 0u);

  // A pseudo-terminal keeps 8 data bits without parity whatever it is told, so only speed and stop bits
  // can be seen changing here.
  ASSERT_TRUE(port_->ApplyMode("19200,N,8,2"));
  t = unit_.LineSettings();
  EXPECT_EQ(cfgetospeed(&*t), B19200);
  EXPECT_NE(t->c_cflag & CSTOPB, 0u);
  EXPECT_EQ(t->c_lflag & ICANON, 0u);  // still raw

  EXPECT_FALSE(port_->ApplyMode("9600,X,8,1"));
  EXPECT_EQ(port_->GetLine(), (platform::SERIAL_LINE{19200, 'N', 8, platform::STOP_BITS::kTwo}));
  EXPECT_TRUE(port_->ApplyMode(""));
  EXPECT_EQ(port_->GetLine()->baud, 19200u);
}

TEST_F(SerialPortTest, BytesReachTheLineUnchanged) {
  // Bytes a terminal would echo, edit, translate or take as signals.
  const std::vector<std::uint8_t> bytes = {0x03, 0x11, 0x13, 0x0A, 0x0D, 0x7F, 0x04, 0x1A, 0xFF, 0x00};
  ASSERT_TRUE(port_->Write(bytes, 1s).Ok());
  ASSERT_TRUE(unit_.Log().WaitForBytes(bytes.size(), 5s));
  EXPECT_EQ(unit_.Log().Bytes(), bytes);
}

TEST_F(SerialPortTest, DiscardingInputKeepsOutputStillQueued) {
  ASSERT_TRUE(unit_.Reply(sim::Bytes("stale")));
  unit_.StopReading();
  ASSERT_TRUE(port_->Write(View(sim::Bytes("first")), 1s).Ok());
  // Input may still be on its way through the line: discard until nothing is pending.
  std::uint8_t byte = 0;
  const auto deadline = Clock::now() + 5s;
  do {
    ASSERT_TRUE(port_->DiscardInput());
  } while (port_->Read({&byte, 1}, 20ms).count > 0 && Clock::now() < deadline);
  ASSERT_TRUE(port_->Write(View(sim::Bytes("second")), 1s).Ok());
  unit_.ResumeReading();
  ASSERT_TRUE(unit_.Log().WaitForBytes(11, 5s));
  EXPECT_EQ(unit_.Log().Bytes(), sim::Bytes("firstsecond"));
}

TEST_F(SerialPortTest, ReadsWaitForTheWholeBufferWithinTheTimeOut) {
  ASSERT_TRUE(unit_.Reply(sim::Bytes("0123456789")));
  ASSERT_TRUE(unit_.Reply(sim::Bytes("ABCDEF")));
  std::vector<std::uint8_t> buffer(16);
  const auto result = port_->Read(buffer, 5s);
  EXPECT_EQ(result.status, LINK_STATUS::kOk);
  EXPECT_EQ(buffer, sim::Bytes("0123456789ABCDEF"));

  const auto start = Clock::now();
  const auto none = port_->Read(buffer, 50ms);
  EXPECT_EQ(none.status, LINK_STATUS::kTimeout);
  EXPECT_EQ(none.count, 0u);
  EXPECT_LT(Clock::now() - start, 30s);  // a time-out taken far too long (seconds for milliseconds), not load
}

TEST_F(SerialPortTest, AWriteToAStalledLineEndsAtItsTimeOut) {
  unit_.StopReading();
  const std::vector<std::uint8_t> big(1 << 20, 0x55);
  const auto start = Clock::now();
  const auto result = port_->Write(big, 100ms);
  EXPECT_EQ(result.status, LINK_STATUS::kTimeout);
  EXPECT_LT(result.count, big.size());
  EXPECT_LT(Clock::now() - start, 30s);  // the time-out is the whole write's, not each chunk's
}

TEST_F(SerialPortTest, AHungUpLineIsClosed) {
  ASSERT_TRUE(port_->ApplyMode("9600,N,8,1"));
  EXPECT_EQ(port_->ProbeLine(), 0);
  unit_.HangUp();
  // The setting the line has costs no call to the system; asking the system shows the line is gone.
  EXPECT_TRUE(port_->ApplyMode("9600,N,8,1"));
  EXPECT_NE(port_->ProbeLine(), 0);
  EXPECT_EQ(port_->Write(View(sim::Bytes("x")), 1s).status, LINK_STATUS::kClosed);
  port_->Close();
  EXPECT_FALSE(port_->IsOpen());
  EXPECT_EQ(port_->Write(View(sim::Bytes("x")), 1s).status, LINK_STATUS::kClosed);
  EXPECT_FALSE(port_->ApplyMode("9600"));
  EXPECT_EQ(port_->ProbeLine(), EBADF);
}

TEST(SerialPortOpen, OnlyExistingTerminalsOpen) {
  SERIAL_OPEN_ERROR error;
  EXPECT_EQ(SerialPort::Open("/nonexistent/ttyS0", &error), nullptr);
  EXPECT_EQ(error.error, ENOENT);
  test_support::TempFolder folder;
  test_support::WriteBytes(folder.Path() / "plain", "x");
  EXPECT_EQ(SerialPort::Open(folder.Path() / "plain", &error), nullptr);
  EXPECT_EQ(error.error, ENOTTY);
  EXPECT_EQ(error.holder, std::nullopt);
}

// A port another process holds in any of the ways serial programs hold one is not opened, by root too, and that
// process is named: a copy of the program by what it runs (its lock is marked as the program's), whatever its
// name, and any other program by its name.
class SerialPortHeld : public ::testing::Test {
 protected:
  using AS = sim::SerialPortHolder::AS;

  // What an open of the unit's line in a child told.
  struct OPENED {
    bool open = false;
    int error = 0;
    std::optional<SEEN> holder;
  };
  // Opens the unit's line by path in a child that first runs enter (false: the child cannot be made so, and the
  // test is skipped); the child's answer, nullopt when it gave none.
  std::optional<OPENED> OpenInChild(const std::function<bool()>& enter, const std::filesystem::path& path) {
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
      if (!enter()) ::_exit(3);
      SERIAL_OPEN_ERROR error;
      const bool open = SerialPort::Open(path, &error) != nullptr;
      const SEEN holder = Seen(error.holder).value_or(SEEN{-1, false, ""});
      const std::string told = std::to_string(open) + " " + std::to_string(error.error) + " " +
                               std::to_string(holder.pid) + " " + std::to_string(holder.copy) + " " + holder.name;
      (void)!::write(answer[1], told.data(), told.size());
      ::_exit(0);
    }
    ::close(answer[1]);
    std::string told;
    char buffer[256];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<std::size_t>(n));
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return std::nullopt;
    std::istringstream in(told);
    OPENED opened;
    SEEN holder;
    if (!(in >> opened.open >> opened.error >> holder.pid >> holder.copy)) return std::nullopt;
    in >> holder.name;
    if (holder.pid != -1) opened.holder = holder;
    return opened;
  }

  // A child that runs as nobody when this test runs as root, and may open the line by its terminal's own path.
  std::optional<OPENED> OpenAsNonRoot() {
    const std::filesystem::path terminal = std::filesystem::canonical(unit_.SlavePath());
    std::error_code ignored;
    std::filesystem::permissions(terminal, std::filesystem::perms(0666), ignored);
    return OpenInChild([] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); }, terminal);
  }

  // Setup of a child that has the line at path open as another program would, under name, by its terminal's own
  // path and in none of the ways serial programs hold a port, and nothing else of this process (not the line's
  // other end); with no path, nothing at all.
  static std::function<bool(int)> Opening(const std::string& path, const char* name) {
    const std::string terminal = path.empty() ? "" : std::filesystem::canonical(path).string();
    return [terminal, name](int ready) {
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != ready) ::close(fd);
      }
      return (terminal.empty() || ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) >= 0) &&
             ::prctl(PR_SET_NAME, name) == 0;
    };
  }

  // The lock file of the line at path in folder.
  static std::filesystem::path LockFile(const std::filesystem::path& folder, const std::string& path) {
    return folder / ("LCK.." + std::filesystem::canonical(path).filename().string());
  }

  sim::SerialUnitSimulator unit_;
};

// The convention's text: the process id right-aligned in ten characters, and a line's end.
std::string Convention(pid_t pid) {
  char text[16] = {};
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

TEST_F(SerialPortHeld, APortAnotherProcessHoldsInAnyWayIsNotOpenedAndItsHolderIsNamed) {
  const struct {
    AS as;
    const char* name;
    bool copy;
  } cases[] = {
      {AS::kCopy, "test_platform", true},
      {AS::kCopy, "zemb.old", true},  // a copy of the program under another name, or through a link
      {AS::kCopy, "zemb-wall", true},
      {AS::kOtherProgram, "minicom", false},
      {AS::kOtherProgram, "test_platform", false},  // a program of this program's name that is not it
      {AS::kExclusiveWithoutLock, "cu", false},
      {AS::kRecordLock, "lockf-holder", false},
      {AS::kOpenFileRecordLock, "picocom", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A line of its own: the exclusive mode one holder left on it would keep the next one's port otherwise.
    const sim::SerialUnitSimulator line;
    std::optional<sim::SerialPortHolder> holder(std::in_place, line.SlavePath(), c.as, c.name);
    ASSERT_NE(holder->Pid(), 0);
    SERIAL_OPEN_ERROR error;
    EXPECT_EQ(SerialPort::Open(line.SlavePath(), &error), nullptr) << "whoever runs it: this test often runs as root";
    EXPECT_EQ(error.error, EBUSY);
    EXPECT_EQ(Seen(error.holder), (SEEN{holder->Pid(), c.copy, c.name}));
    holder.reset();
    // The exclusive mode stays on the terminal, whose other end this process holds: nobody has it open now.
    EXPECT_NE(SerialPort::Open(line.SlavePath(), &error), nullptr) << "the port is free once its holder ended";
  }
}

// A port a script locked ("exec 9<>/dev/ttyUSB0; flock 9") and a command it started, which inherited the locked
// descriptor, both hold: both are named, the one that took the lock first.
TEST_F(SerialPortHeld, APortAScriptAndItsCommandHoldNamesBoth) {
  const std::filesystem::path terminal = std::filesystem::canonical(unit_.SlavePath());
  const test_support::WaitingChild script([&](int ready) {
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != ready) ::close(fd);
    }
    const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || ::prctl(PR_SET_NAME, "port-script") != 0 || ::flock(fd, LOCK_EX) != 0) return false;
    return test_support::StartInheritingCommand();
  });
  ASSERT_GT(script.Pid(), 0);
  SERIAL_OPEN_ERROR error;
  EXPECT_EQ(SerialPort::Open(unit_.SlavePath(), &error), nullptr);
  ASSERT_TRUE(error.holder.has_value());
  EXPECT_EQ(Seen(error.holder), (SEEN{script.Pid(), false, "port-script"}));
  EXPECT_EQ(error.holder->others, std::vector<pid_t>{script.ChildPid()});
}

// A start that is not root's is refused by the exclusive mode of the terminal another process holds (EBUSY) before
// it looks at anything: that process is named all the same, a copy by its lock, any other where this user may
// look at it (its own user's).
TEST_F(SerialPortHeld, AnOpenTheExclusiveModeRefusesNamesTheHolder) {
  {
    const sim::SerialPortHolder copy(unit_.SlavePath(), AS::kCopy, "zemb.old");
    ASSERT_NE(copy.Pid(), 0);
    const auto opened = OpenAsNonRoot();
    ASSERT_TRUE(opened.has_value());
    EXPECT_FALSE(opened->open);
    EXPECT_EQ(opened->error, EBUSY);
    EXPECT_EQ(opened->holder, (SEEN{copy.Pid(), true, "zemb.old"}));
  }
  {
    const sim::SerialPortHolder exclusive(unit_.SlavePath(), AS::kExclusiveWithoutLock, "cu");
    ASSERT_NE(exclusive.Pid(), 0);
    const auto opened = OpenAsNonRoot();
    ASSERT_TRUE(opened.has_value());
    EXPECT_FALSE(opened->open);
    EXPECT_EQ(opened->error, EBUSY);
    if (::geteuid() == 0) {
      EXPECT_EQ(opened->holder, std::nullopt) << "root's process is not looked into by another user";
    } else {
      EXPECT_EQ(opened->holder, (SEEN{exclusive.Pid(), false, "cu"}));
    }
  }
  if (::geteuid() != 0) return;
  // A holder of the opener's own user, which may look at it.
  const std::filesystem::path terminal = std::filesystem::canonical(unit_.SlavePath());
  const test_support::WaitingChild holder([&](int ready) {
    // Another program, which has not the other end of the simulated line.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != ready) ::close(fd);
    }
    const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return fd >= 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::prctl(PR_SET_DUMPABLE, 1) == 0 &&
           ::prctl(PR_SET_NAME, "cu") == 0 && ::ioctl(fd, TIOCEXCL) == 0;
  });
  ASSERT_GT(holder.Pid(), 0);
  const auto opened = OpenAsNonRoot();
  ASSERT_TRUE(opened.has_value());
  EXPECT_FALSE(opened->open);
  EXPECT_EQ(opened->error, EBUSY);
  EXPECT_EQ(opened->holder, (SEEN{holder.Pid(), false, "cu"}));
}

// The exclusive mode outlives its holder on a pseudo-terminal whose other end is open, as it is on the units'
// simulated line: a process that has only that other end and the terminal open (the line itself) holds nothing.
TEST_F(SerialPortHeld, APortLeftInExclusiveModeByAnEndedHolderOpens) {
  if (::geteuid() != 0) GTEST_SKIP() << "the system keeps every other user out of a terminal left in exclusive mode";
  std::optional<sim::SerialPortHolder> holder(std::in_place, unit_.SlavePath(), AS::kExclusiveWithoutLock, "cu");
  ASSERT_NE(holder->Pid(), 0);
  holder.reset();
  const auto opened = OpenInChild([] { return true; }, unit_.SlavePath());
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(opened->open) << opened->error;
  EXPECT_EQ(opened->holder, std::nullopt);
}

// A live lock file of the serial convention keeps the port, by either name of it; one whose process ended does
// not. The system's lock folders are a private file system of the opening child.
TEST_F(SerialPortHeld, APortALiveLockFileNamesIsNotOpened) {
  if (::geteuid() != 0) GTEST_SKIP() << "the lock folders are mounted anew, which needs root";
  const test_support::WaitingChild minicom([] { return ::prctl(PR_SET_NAME, "minicom") == 0; });
  ASSERT_GT(minicom.Pid(), 0);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string name = std::filesystem::canonical(unit_.SlavePath()).filename().string();
  // A child of its own with the lock folders as a private empty file system, and a lock file in one of them.
  const auto lockedBy = [&](const char* folder, pid_t pid) {
    return [=] {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
      for (const char* each : {"/run/lock", "/var/lock"}) {
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::canonical(each, ec);
        if (!ec && ::mount("tmpfs", real.c_str(), "tmpfs", 0, nullptr) != 0) return false;
      }
      test_support::WriteBytes(std::filesystem::path(folder) / ("LCK.." + name), "      " + std::to_string(pid) + "\n");
      return true;
    };
  };
  for (const char* folder : {"/run/lock", "/var/lock"}) {
    SCOPED_TRACE(folder);
    const auto held = OpenInChild(lockedBy(folder, minicom.Pid()), unit_.SlavePath());
    ASSERT_TRUE(held.has_value()) << "no private mounts here";
    EXPECT_FALSE(held->open);
    EXPECT_EQ(held->error, EBUSY);
    EXPECT_EQ(held->holder, (SEEN{minicom.Pid(), false, "minicom"}));
  }
  const auto left = OpenInChild(lockedBy("/run/lock", ended), unit_.SlavePath());
  ASSERT_TRUE(left.has_value());
  EXPECT_TRUE(left->open) << "a lock file whose process ended holds nothing";
  // Another user, whom the exclusive mode of root's program refuses, is told the program its lock file names.
  {
    const sim::SerialPortHolder cu(unit_.SlavePath(), AS::kExclusiveWithoutLock, "cu");
    ASSERT_NE(cu.Pid(), 0);
    const std::filesystem::path terminal = std::filesystem::canonical(unit_.SlavePath());
    std::error_code ignored;
    std::filesystem::permissions(terminal, std::filesystem::perms(0666), ignored);
    const auto asNobody = OpenInChild(
        [&] { return lockedBy("/run/lock", cu.Pid())() && ::setgid(65534) == 0 && ::setuid(65534) == 0; }, terminal);
    ASSERT_TRUE(asNobody.has_value());
    EXPECT_FALSE(asNobody->open);
    EXPECT_EQ(asNobody->error, EBUSY);
    EXPECT_EQ(asNobody->holder, (SEEN{cu.Pid(), false, "cu"}));
  }
}

// Two port numbers that name one device in one process: the lock is this process's own, so the second open is
// not refused for it; root's opens, anyone else's meets the terminal's exclusive mode, told as the system says.
TEST_F(SerialPortHeld, APortThisProcessHoldsIsNotRefusedForItsLock) {
  const std::filesystem::path terminal = std::filesystem::canonical(unit_.SlavePath());
  std::error_code ignored;
  std::filesystem::permissions(terminal, std::filesystem::perms(0666), ignored);
  const auto opened = OpenInChild(
      [&] {
        const bool nonRoot = ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
        return nonRoot && SerialPort::Open(terminal).release() != nullptr;
      },
      terminal);
  ASSERT_TRUE(opened.has_value());
  EXPECT_FALSE(opened->open);
  EXPECT_EQ(opened->error, EBUSY);
  EXPECT_EQ(opened->holder, std::nullopt);
  if (::geteuid() == 0) {
    const auto first = SerialPort::Open(unit_.SlavePath());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(SerialPort::Open(unit_.SlavePath()), nullptr);
  }
}

// A holder in a process namespace the opener cannot see is not listed: the port is still not opened, and the
// holder is told as one it cannot see (no process 0), a copy of the program by its mark, which is listed.
TEST_F(SerialPortHeld, AHolderTheOpenerCannotSeeStillKeepsThePort) {
  // The opener is the first process of a namespace of its own, with a /proc of that namespace.
  const auto unseen = [] {
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) return false;
    const pid_t inner = ::fork();
    if (inner != 0) {
      int status = 0;
      if (inner < 0 || ::waitpid(inner, &status, 0) != inner) ::_exit(3);
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
  };
  for (const AS as : {AS::kCopy, AS::kOtherProgram}) {
    const sim::SerialPortHolder holder(unit_.SlavePath(), as, "zemb");
    ASSERT_NE(holder.Pid(), 0);
    const auto opened = OpenInChild(unseen, unit_.SlavePath());
    if (!opened) GTEST_SKIP() << "no process namespace of its own here";
    EXPECT_FALSE(opened->open);
    EXPECT_EQ(opened->error, EBUSY);
    EXPECT_EQ(opened->holder, (SEEN{0, as == AS::kCopy, ""}));
  }
}

// Where the system refuses flock for another reason than a holder, the port opens without its lock, as before, and
// unmarked: the mark tells another copy that this one holds the lock, and it holds none.
TEST_F(SerialPortHeld, APortTheSystemWillNotLockOpensUnmarked) {
  serial_port_test::g_flockRefused = true;
  const auto port = SerialPort::Open(unit_.SlavePath());
  serial_port_test::g_flockRefused = false;
  ASSERT_NE(port, nullptr);
  const platform::FileDescriptor looked(::open(unit_.SlavePath().c_str(), O_PATH | O_CLOEXEC));
  ASSERT_GE(looked.get(), 0);
  EXPECT_FALSE(platform::LockMarked(looked.get(), platform::kProgramsMark));
}

// A process that has the port open and holds it in none of the ways serial programs do (a program that only reads
// the line) does not keep it.
TEST_F(SerialPortHeld, AProcessThatOnlyHasThePortOpenDoesNotHoldIt) {
  const test_support::TempFolder locks;
  const test_support::WaitingChild reader(Opening(unit_.SlavePath(), "cat"));
  ASSERT_GT(reader.Pid(), 0);
  SERIAL_OPEN_ERROR error;
  EXPECT_NE(SerialPort::Open(unit_.SlavePath(), &error, {locks.Path()}), nullptr) << error.error;
  EXPECT_EQ(error.holder, std::nullopt);
}

// A lock file holds the port only while its process has the port open, where that process may be looked at: one
// whose process lives without the port (a process id taken again, a file any user wrote) is left over; the port
// opens, nothing names that process, and the file is this process's from then on.
TEST_F(SerialPortHeld, ALockFileHoldsThePortOnlyWhileItsProcessHasItOpen) {
  enum class PROCESS { kHasThePortOpen, kLivesWithoutThePort, kFirst };
  const struct {
    const char* what;
    PROCESS process;
  } cases[] = {{"its process has the port open", PROCESS::kHasThePortOpen},
               {"its process lives without the port", PROCESS::kLivesWithoutThePort},
               {"the first process, which only root may look at", PROCESS::kFirst}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.process == PROCESS::kFirst && ::geteuid() != 0) continue;
    // A line of its own: the exclusive mode an open leaves on it would show the other case's process as its holder.
    const sim::SerialUnitSimulator line;
    const test_support::TempFolder locks;
    const std::filesystem::path file = LockFile(locks.Path(), line.SlavePath());
    std::optional<test_support::WaitingChild> child;
    if (c.process != PROCESS::kFirst) {
      child.emplace(Opening(c.process == PROCESS::kHasThePortOpen ? line.SlavePath() : "", "minicom"));
    }
    const pid_t pid = child ? child->Pid() : 1;
    ASSERT_GT(pid, 0);
    test_support::WriteBytes(file, Convention(pid));
    SERIAL_OPEN_ERROR error;
    auto port = SerialPort::Open(line.SlavePath(), &error, {locks.Path()});
    if (c.process == PROCESS::kHasThePortOpen) {
      EXPECT_EQ(port, nullptr);
      EXPECT_EQ(Seen(error.holder), (SEEN{pid, false, "minicom"}));
    } else {
      EXPECT_NE(port, nullptr) << error.error;
      EXPECT_EQ(error.holder, std::nullopt);
    }
    EXPECT_EQ(test_support::ReadBytes(file), Convention(port ? ::getpid() : pid));
  }
}

// An open port holds its lock file, in the first folder that takes it, until it closes: by Close, or when it goes.
// Where no folder takes one, the port opens all the same.
TEST_F(SerialPortHeld, AnOpenPortHoldsItsLockFileUntilItCloses) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "gone");
    // A line of its own: the exclusive mode an open leaves on it keeps every later open but root's out.
    const sim::SerialUnitSimulator line;
    const test_support::TempFolder locks;
    const std::filesystem::path file = LockFile(locks.Path(), line.SlavePath());
    auto port = SerialPort::Open(line.SlavePath(), nullptr, {locks.Path() / "missing", locks.Path()});
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(test_support::ReadBytes(file), Convention(::getpid()));
    if (closed) {
      port->Close();
    } else {
      port.reset();
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));
  }
  const test_support::TempFolder locks;
  EXPECT_NE(SerialPort::Open(unit_.SlavePath(), nullptr, {locks.Path() / "missing"}), nullptr);
}

// A holder killed (kill -9) leaves its lock file behind, which the next open finds left over and replaces.
TEST_F(SerialPortHeld, TheLockFileOfAKilledHolderIsReplacedByTheNextOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "the exclusive mode the killed holder left on the line keeps other users out";
  const test_support::TempFolder locks;
  const std::filesystem::path file = LockFile(locks.Path(), unit_.SlavePath());
  std::optional<test_support::WaitingChild> holder(std::in_place, [&] {
    return SerialPort::Open(unit_.SlavePath(), nullptr, {locks.Path()}).release() != nullptr;
  });
  ASSERT_GT(holder->Pid(), 0);
  const pid_t killed = holder->Pid();
  EXPECT_EQ(test_support::ReadBytes(file), Convention(killed));
  holder.reset();
  EXPECT_EQ(test_support::ReadBytes(file), Convention(killed)) << "a killed holder leaves its lock file";
  SERIAL_OPEN_ERROR error;
  const auto port = SerialPort::Open(unit_.SlavePath(), &error, {locks.Path()});
  ASSERT_NE(port, nullptr) << error.error;
  EXPECT_EQ(test_support::ReadBytes(file), Convention(::getpid()));
}

// Where the system refuses flock for another reason than a holder, the other ways of holding a port are still
// asked: a port another program holds by a record lock, exclusive mode or a lock file is not opened, and that
// program is named.
TEST_F(SerialPortHeld, APortTheSystemWillNotLockIsNotOpenedWhereAnotherProgramHoldsIt) {
  const struct {
    std::optional<AS> as;  // none: a lock file, and the port open
    const char* name;
  } cases[] = {{AS::kRecordLock, "lockf-holder"}, {AS::kExclusiveWithoutLock, "cu"}, {std::nullopt, "minicom"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const sim::SerialUnitSimulator line;
    const test_support::TempFolder locks;
    std::optional<sim::SerialPortHolder> held;
    std::optional<test_support::WaitingChild> minicom;
    pid_t pid = 0;
    if (c.as) {
      pid = held.emplace(line.SlavePath(), *c.as, c.name).Pid();
    } else {
      pid = minicom.emplace(Opening(line.SlavePath(), c.name)).Pid();
      test_support::WriteBytes(LockFile(locks.Path(), line.SlavePath()), Convention(pid));
    }
    ASSERT_GT(pid, 0);
    serial_port_test::g_flockRefused = true;
    SERIAL_OPEN_ERROR error;
    const bool opened = SerialPort::Open(line.SlavePath(), &error, {locks.Path()}) != nullptr;
    serial_port_test::g_flockRefused = false;
    EXPECT_FALSE(opened);
    EXPECT_EQ(error.error, EBUSY);
    EXPECT_EQ(Seen(error.holder), (SEEN{pid, false, c.name}));
  }
}

}  // namespace
