#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/serial_port.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"

namespace {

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
  EXPECT_EQ(error.holder, 0);
}

// A port held by another copy of the program (another process of the same program name) is not opened a second
// time, by root too, and that copy is named; one held by another program opens as it did.
class SerialPortHeld : public ::testing::Test {
 protected:
  // A child that opens the unit's line as named and holds it until killed; its pid once it holds it. name is the
  // child's program name: this test's own for a copy of the program, another for another program.
  pid_t Holder(const char* name) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      if (name) ::prctl(PR_SET_NAME, name);
      // Another program is taken to lock the device only; this program's copy opens it as the program does.
      const int other = name ? ::open(unit_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
      const bool holds = name ? other >= 0 && ::flock(other, LOCK_EX) == 0 : SerialPort::Open(unit_.SlavePath()).release() != nullptr;
      if (!holds) ::_exit(1);
      (void)!::write(ready[1], "x", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    return child;
  }
  static void End(pid_t child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  sim::SerialUnitSimulator unit_;
};

TEST_F(SerialPortHeld, ACopyOfTheProgramHoldingThePortIsNamedAndAnotherProgramIsNot) {
  const pid_t copy = Holder(nullptr);
  SERIAL_OPEN_ERROR error;
  EXPECT_EQ(SerialPort::Open(unit_.SlavePath(), &error), nullptr);
  EXPECT_EQ(error.error, EBUSY);
  EXPECT_EQ(error.holder, copy);
  End(copy);
  auto port = SerialPort::Open(unit_.SlavePath(), &error);
  ASSERT_NE(port, nullptr) << "the port is free once its holder ended";
  port.reset();

  const pid_t other = Holder("other-program");
  error = {};
  port = SerialPort::Open(unit_.SlavePath(), &error);
  EXPECT_NE(port, nullptr) << "a lock of another program is not this program's business";
  EXPECT_EQ(error.holder, 0);
  End(other);
}

}  // namespace
