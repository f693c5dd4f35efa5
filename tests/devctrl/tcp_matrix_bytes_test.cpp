// What a TCP matrix sends vouches for no command: a greeting, "BUSY", an echo or an answer in pieces may come
// before the matrix throws away what it had not read. A command is told sent only once its connection closed in
// order or the action ended with it standing; one whose connection was reset, or closed with it refused, goes once
// more and, lost again, is told not sent for what was seen, and puts the link down for the rest of the action.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devctrl/tcp_port.h"
#include "devctrl_fixtures.h"
#include "platform/device_action.h"
#include "sim/matrix_net_sim.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using devctrl_test::Clock;
using devctrl_test::CommandBytes;
using devctrl_test::kClosesAtOnce;
using devctrl_test::kResetBeforeAnswering;
using devctrl_test::PauseUntil;
using platform::DeviceAction;
using platform::DeviceFault;
using sim::MatrixTcpSimulator;
using ON_ACCEPT = MatrixTcpSimulator::ON_ACCEPT;

bool WaitFor(const std::function<bool()>& done) {
  for (const auto end = Clock::now() + 30s; Clock::now() < end; std::this_thread::sleep_for(2ms)) {
    if (done()) return true;
  }
  return done();
}

// Whether the matrix reads the command, within a generous while.
bool Reads(const MatrixTcpSimulator& matrix, const std::string& command) {
  for (const auto end = Clock::now() + 10s; Clock::now() < end; std::this_thread::sleep_for(5ms)) {
    if (matrix.Log().Text().find(command) != std::string::npos) return true;
  }
  return matrix.Log().Text().find(command) != std::string::npos;
}

// A port that writes on each new connection only once the matrix closed it: the close comes before the command,
// which the matrix's kernel refuses.
class LateTcp : public CTCP {
 public:
  explicit LateTcp(const MatrixTcpSimulator* closing) : closing_(closing) {}

 protected:
  platform::LINK_RESULT SendChunk(std::span<const std::uint8_t> chunk, Clock::time_point deadline) override {
    if (closing_) {
      ++writes_;
      const auto end = Clock::now() + 10s;
      while (closing_->ClosedAtAccept() < writes_ && Clock::now() < end) std::this_thread::sleep_for(1ms);
      EXPECT_GE(closing_->ClosedAtAccept(), writes_) << "the matrix closed no connection within 10 s";
    }
    return CTCP::SendChunk(chunk, deadline);
  }

 private:
  const MatrixTcpSimulator* const closing_;
  std::size_t writes_ = 0;
};

class TcpMatrixBytes : public ::testing::Test {
 protected:
  void SetUp() override { std::signal(SIGPIPE, SIG_DFL); }
  devctrl_test::ScopedHost host_;
};

// One command in an action, on matrices that talk and keep or end their connections in each way.
TEST_F(TcpMatrixBytes, ACommandIsToldSentOnlyByHowItsConnectionEndedAndLostForWhatWasSeen) {
  const struct {
    const char* name;
    // Sets the matrix up; the port may first serve an earlier action.
    std::function<void(MatrixTcpSimulator&, CTCP& port)> set;
    bool lateWrite;  // the port writes only once the matrix closed the connection
    bool sent;
    std::string read;  // by the matrix, of the command and its copy
    const char* why;   // of the command not sent, which then puts the link down
  } cases[] = {
      {"says it is busy and closes each new connection",
       [](MatrixTcpSimulator& matrix, CTCP&) {
         matrix.SetGreeting("BUSY\r\n");
         matrix.SetOnAccept(ON_ACCEPT::kCloseEvery);
       },
       false, false, "", kClosesAtOnce},
      {"greets and closes each new connection 30 ms later, unread",
       [](MatrixTcpSimulator& matrix, CTCP&) {
         matrix.SetGreeting("WELCOME\r\n");
         matrix.SetOnAccept(ON_ACCEPT::kCloseEvery, 30ms);
       },
       false, false, "", kClosesAtOnce},
      {"closes each new connection once a command came, unread",
       [](MatrixTcpSimulator& matrix, CTCP&) { matrix.SetOnAccept(ON_ACCEPT::kCloseEvery); }, false, false, "",
       kResetBeforeAnswering},
      {"closes each new connection in order before a command came",
       [](MatrixTcpSimulator& matrix, CTCP&) { matrix.SetOnAccept(ON_ACCEPT::kCloseEvery, 1ms, true); }, true, false,
       "", kClosesAtOnce},
      {"reads each command and resets", [](MatrixTcpSimulator& matrix, CTCP&) { matrix.SetAnswer("", true); }, false,
       false, "1V1.1V1.", kResetBeforeAnswering},
      {"answers each command and resets",
       [](MatrixTcpSimulator& matrix, CTCP&) { matrix.SetAnswer("OK\r\n", true); }, false, false, "1V1.1V1.",
       kClosesAtOnce},
      {"greeted an earlier connection, and now reads each command and resets",
       [](MatrixTcpSimulator& matrix, CTCP& port) {
         matrix.SetGreeting("WELCOME\r\n");
         {
           const DeviceAction earlier;
           ASSERT_TRUE(port.Send(CommandBytes("0V0.")));
         }
         ASSERT_TRUE(matrix.Log().WaitForBytes(4, 10s));
         matrix.SetGreeting("");
         matrix.SetAnswer("", true);
         matrix.ResetConnections();
       },
       false, false, "0V0.1V1.1V1.", kResetBeforeAnswering},
      {"greets and keeps the connection", [](MatrixTcpSimulator& matrix, CTCP&) { matrix.SetGreeting("WELCOME\r\n"); },
       false, true, "1V1.", nullptr},
      {"echoes, answers in two pieces and keeps the connection",
       [](MatrixTcpSimulator& matrix, CTCP&) {
         matrix.ShapeAnswers(true, 10ms);
         matrix.SetAnswer("OK\r\n");
       },
       false, true, "1V1.", nullptr},
      {"answers and closes in order once it read the command",
       [](MatrixTcpSimulator& matrix, CTCP&) {
         matrix.SetAnswer("OK\r\n");
         matrix.CloseWhenIdle(50ms);
       },
       false, true, "1V1.", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    LateTcp port(c.lateWrite ? &matrix : nullptr);
    port.SetDeviceOid("ZEMB_MATRIX.talking");
    port.Open(matrix.ControlString());
    ASSERT_NO_FATAL_FAILURE(c.set(matrix, port));
    test_support::DeviceNoticeCapture notices;
    auto outcome = std::make_shared<std::optional<bool>>();
    bool down = false;
    {
      const DeviceAction drop(60s);
      ASSERT_TRUE(port.Send(CommandBytes("1V1."), [outcome](bool sent) { *outcome = sent; }));
      ASSERT_TRUE(PauseUntil([&] { return outcome->has_value() || (c.sent && matrix.Log().Text() == c.read); }))
          << matrix.Log().Text();
      down = drop.IsLinkDown(port.LinkName());
    }
    ASSERT_TRUE(outcome->has_value()) << "told at the action's end at the latest";
    EXPECT_EQ(**outcome, c.sent);
    EXPECT_EQ(down, !c.sent);
    EXPECT_EQ(matrix.Log().Text(), c.read);
    std::vector<std::string> told;
    for (const auto& notice : notices.Take()) {
      if (notice.fault == DeviceFault::kWriteFailed) told.push_back(notice.detail);
    }
    EXPECT_EQ(told, c.sent ? std::vector<std::string>{} : std::vector<std::string>{"1 command not sent: " +
                                                                                   std::string(c.why)});
  }
}

// A matrix that reads one command of each connection, answers it and closes has the kernel throw away what came
// after it: two commands written back to back, however the matrix talks. A command read twice, or told not sent
// although it was read, is the lesser fault; none is told sent that the matrix did not read.
TEST_F(TcpMatrixBytes, NoCommandIsToldSentThatAMatrixReadingOneCommandAConnectionDidNotRead) {
  const struct {
    const char* name;
    std::function<void(MatrixTcpSimulator&)> shape;
  } cases[] = {
      {"answers", [](MatrixTcpSimulator&) {}},
      {"greets each connection", [](MatrixTcpSimulator& matrix) { matrix.SetGreeting("WELCOME\r\n"); }},
      {"echoes the command before its answer", [](MatrixTcpSimulator& matrix) { matrix.ShapeAnswers(true); }},
      {"answers in two pieces 10 ms apart", [](MatrixTcpSimulator& matrix) { matrix.ShapeAnswers(false, 10ms); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    matrix.ReadOneCommand('.', "OK\r\n", 100ms);
    c.shape(matrix);
    CTCP port;
    port.Open(matrix.ControlString());
    const std::vector<std::string> commands{"1V1.", "2V2."};
    std::vector<std::shared_ptr<std::optional<bool>>> outcomes;
    {
      const DeviceAction drop(60s);
      for (const std::string& command : commands) {
        outcomes.push_back(std::make_shared<std::optional<bool>>());
        ASSERT_TRUE(port.Send(CommandBytes(command), [told = outcomes.back()](bool sent) { *told = sent; }));
      }
      ASSERT_TRUE(PauseUntil([&] { return outcomes.back()->has_value(); }));
    }
    for (std::size_t i = 0; i < commands.size(); ++i) {
      ASSERT_TRUE(outcomes[i]->has_value()) << commands[i];
      // One told sent at the action's end may be read a little later.
      if (**outcomes[i]) {
        EXPECT_TRUE(Reads(matrix, commands[i])) << commands[i] << " told sent, read: " << matrix.Log().Text();
      }
    }
  }
}

}  // namespace

namespace {

// Writes commands "1V1.", "2V1." ... up to count; whether the kernel took each.
bool SendCommands(CTCP& port, int count) {
  for (int n = 1; n <= count; ++n) {
    if (!port.Send(CommandBytes(std::to_string(n) + "V1."))) return false;
  }
  return true;
}

// Why commands lost with a new connection were lost, as seen: a reset without a byte from the matrix, or a close (or
// a reset after it spoke, as "BUSY"); with more than one command on the connection, a matrix that takes one command
// a connection and throws away the next looks alike, and is named too. The matrix reads nothing meanwhile.
TEST_F(TcpMatrixBytes, ALostConnectionsReasonNamesEachCauseThatLooksAlikeOnTheSocket) {
  const std::string orOneCommand =
      ", or the matrix takes one command a connection and its model needs a longer pause after each command";
  const struct {
    const char* name;
    std::string greeting;
    int commands;
    std::string why;
  } cases[] = {
      {"one command, reset in silence", "", 1, kResetBeforeAnswering},
      {"two commands, reset in silence", "", 2, kResetBeforeAnswering + orOneCommand},
      {"one command, reset once it spoke", "BUSY\r\n", 1, kClosesAtOnce},
      {"three commands, reset once it spoke", "BUSY\r\n", 3, kClosesAtOnce + orOneCommand},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    matrix.SetGreeting(c.greeting);
    matrix.StopReading();
    CTCP port;
    port.SetDeviceOid("ZEMB_MATRIX.talking");
    port.Open(matrix.ControlString());
    test_support::DeviceNoticeCapture notices;
    {
      const DeviceAction scene(60s);
      ASSERT_TRUE(SendCommands(port, c.commands));
      // Accepted, and greeted, before the matrix lets the connection go.
      ASSERT_TRUE(matrix.WaitForConnections(1, 10s));
      matrix.ResetConnections();
    }
    std::vector<std::string> told;
    for (const auto& notice : notices.Take()) told.push_back(notice.detail);
    const std::string count = c.commands == 1 ? "1 command" : std::to_string(c.commands) + " commands";
    EXPECT_EQ(told, std::vector<std::string>{count + " not sent: " + c.why});
  }
}

// What the port's newest notice said; empty when it told nothing.
std::string NewestDetail(test_support::DeviceNoticeCapture& notices) {
  const std::vector<platform::DEVICE_NOTICE> told = notices.Take();
  return told.empty() ? std::string() : told.back().detail;
}

// Commands lost to a reset on a connection that had carried commands, as the line tells them.
constexpr char kToldReset[] = " not sent: the matrix reset the connection before answering";

// A matrix that reads each command and resets, slower than the commands come: it reads several at once. Their loss,
// and their copies', is told as the reset it was, whatever the pace of the copies' writes and the matrix's resets.
TEST_F(TcpMatrixBytes, AMatrixThatReadsSeveralCommandsAtOnceAndResetsIsToldItReset) {
  MatrixTcpSimulator matrix;
  matrix.StopReading();
  CTCP port;
  port.SetDeviceOid("ZEMB_MATRIX.slow");
  port.Open(matrix.ControlString());
  test_support::DeviceNoticeCapture notices;
  {
    const DeviceAction scene(60s);
    const platform::PacedCommand paced({5ms, nullptr});
    ASSERT_TRUE(SendCommands(port, 4));
    ASSERT_TRUE(matrix.WaitForConnections(1, 10s));
    matrix.SetAnswer("", true);
    matrix.ResumeReading();
    ASSERT_TRUE(PauseUntil([&] { return matrix.ResetAfterAnswer() >= 2; })) << "the copies' connection is reset too";
  }
  const std::string newest = NewestDetail(notices);
  EXPECT_NE(newest.find(kToldReset), std::string::npos) << newest;
}

// A port that lets the test act before each write.
class HeldTcp : public CTCP {
 public:
  std::function<void(int write)> beforeWrite;

 protected:
  platform::LINK_RESULT SendChunk(std::span<const std::uint8_t> chunk, Clock::time_point deadline) override {
    if (beforeWrite) beforeWrite(++writes_);
    return CTCP::SendChunk(chunk, deadline);
  }

 private:
  int writes_ = 0;
};

// The copies of two commands go on a new connection; the matrix reads the first copy and resets the connection
// just before the second is written. The write that finds it reset tells the reset of a connection that carried a
// command, not a matrix that closes new connections at once.
TEST_F(TcpMatrixBytes, ACopysWriteThatFindsItsConnectionResetIsToldAsTheReset) {
  MatrixTcpSimulator matrix;
  matrix.StopReading();
  matrix.SetAnswer("", true);
  HeldTcp port;
  port.SetDeviceOid("ZEMB_MATRIX.resetting");
  port.Open(matrix.ControlString());
  port.beforeWrite = [&](int write) {
    // The first copy waits unread; the matrix reads it and resets once the second copy is about to go.
    if (write != 4) return;
    matrix.ResumeReading();
    EXPECT_TRUE(WaitFor([&] { return matrix.ResetAfterAnswer() == 2; }));
  };
  test_support::DeviceNoticeCapture notices;
  {
    const DeviceAction scene(60s);
    for (const char* command : {"1V1.", "2V2."}) ASSERT_TRUE(port.Send(CommandBytes(command)));
    ASSERT_TRUE(matrix.WaitForConnections(1, 10s));
    // It reads both commands and resets; it reads no more before the copies' connection comes.
    matrix.ResumeReading();
    ASSERT_TRUE(WaitFor([&] { return matrix.ResetAfterAnswer() == 1; }));
    matrix.StopReading();
    ASSERT_TRUE(PauseUntil([&] { return matrix.ResetAfterAnswer() == 2; }));
  }
  const std::string newest = NewestDetail(notices);
  EXPECT_NE(newest.find(kToldReset), std::string::npos) << newest;
}

}  // namespace
