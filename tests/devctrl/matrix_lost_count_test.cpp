// What an operator action lost of a matrix's commands stands on the matrix's line once the action is over:
// how many of the action's commands to it were not sent, and why. A command that arrives later in the same
// action takes none of it back; the next action's first that arrives does, and says that windows opened
// meanwhile may show their old input. A failed write of a serial or UDP matrix is logged as failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "bad_matrix_scripts.h"
#include "devctrl/kelto_port.h"
#include "devctrl/matrix_script_runner.h"
#include "devctrl/tcp_port.h"
#include "devctrl/udp_port.h"
#include "devctrl_fixtures.h"
#include "platform/device_action.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using devctrl_test::Clock;
using devctrl_test::CommandBytes;
using platform::DEVICE_NOTICE;
using platform::DeviceAction;
using platform::DeviceFault;
using sim::MatrixTcpSimulator;

constexpr char kHeldWhy[] = "the matrix closes new connections at once (another control client may be holding it)";

// Pauses as a switch does (each pause looks at the links) until done says so, within a generous while.
bool PauseUntil(const std::function<bool()>& done) {
  for (const auto end = Clock::now() + 30s; Clock::now() < end;) {
    if (done()) return true;
    platform::DevicePause(20ms);
  }
  return done();
}

// One command a switch: "<n>V<n>.".
std::string OneCommandScript(int cmdDelayMs) {
  return "string sp = '|'; uint nCmdDelay = " + std::to_string(cmdDelayMs) + ";" +
         bad_matrix_scripts::MakeCode("code = inputs[0] + 'V' + inputs[0] + '.|';");
}

// What the matrix reads of window n's command.
std::string CommandBytesText(std::size_t n) { return std::to_string(n) + "V" + std::to_string(n) + "."; }

class MatrixLostCount : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_DFL);
    test_support::ClearDeviceNotices();
  }
  // Switches logged failed since the log was at from.
  std::size_t LoggedFailed(std::size_t from = 0) {
    return test_support::Occurrences(host_.log->Text().substr(from), "switch(failed)");
  }
  // The notices told of the port since the last call.
  std::vector<DEVICE_NOTICE> Told(test_support::DeviceNoticeCapture& notices, const std::string& port) {
    std::vector<DEVICE_NOTICE> told;
    for (const DEVICE_NOTICE& notice : notices.Take()) {
      if (notice.port == port) told.push_back(notice);
    }
    return told;
  }

  devctrl_test::ScopedHost host_;
};

// A scene of 16 windows, one command each, on a matrix that answers each command: another control client holds
// it throughout, or takes it once it read ten. The first command lost again puts the link down, and the rest of
// the scene counts as not sent.
TEST_F(MatrixLostCount, TheLineCountsTheActionsLostCommandsAndALaterActionsArrivalAddsWhatToDo) {
  const struct {
    std::size_t read;  // commands the matrix reads before the other client takes it
    const char* line;
  } cases[] = {
      {10, "6 of 16 commands not sent: "},
      {0, "16 of 16 commands not sent: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    MatrixTcpSimulator matrix;
    matrix.SetAnswer("OK\r\n");
    const auto take = [&] {
      matrix.SetOnAccept(MatrixTcpSimulator::ON_ACCEPT::kCloseEvery);
      matrix.ResetConnections();
    };
    if (c.read == 0) take();
    CTCP port;
    port.SetDeviceOid("ZEMB_MATRIX.held");
    port.Open(matrix.ControlString());
    CMatrixScriptRunner runner;
    // Long enough a pause for each answer to come before the look after it.
    ASSERT_TRUE(runner.Build(OneCommandScript(200)));
    test_support::DeviceNoticeCapture notices;
    const std::size_t logged = host_.log->Text().size();
    {
      const DeviceAction scene(60s);
      for (std::size_t n = 1; n <= 16; ++n) {
        runner.MakeCode(port, {{static_cast<std::int32_t>(n), {static_cast<std::int32_t>(n)}}}, nullptr,
                        MATRIX_MODE::kSwitch);
        if (n == c.read) {
          ASSERT_TRUE(PauseUntil([&] { return matrix.Log().Text().ends_with(CommandBytesText(n)); }));
          take();
        }
      }
    }
    const std::vector<DEVICE_NOTICE> told = Told(notices, port.LinkName());
    ASSERT_FALSE(told.empty());
    for (const DEVICE_NOTICE& notice : told) {
      EXPECT_NE(notice.fault, DeviceFault::kNone) << "an arrival in the action takes nothing back";
    }
    EXPECT_EQ(told.back().fault, DeviceFault::kWriteFailed);
    EXPECT_EQ(told.back().detail, c.line + std::string(kHeldWhy));
    // The command lost again, and the next, which found the link down: the rest were not written.
    EXPECT_EQ(LoggedFailed(logged), 2u);
    EXPECT_EQ(test_support::Occurrences(matrix.Log().Text(), "."), c.read) << matrix.Log().Text();

    // The next action: a window whose command arrives.
    matrix.SetOnAccept(MatrixTcpSimulator::ON_ACCEPT::kServe);
    {
      const DeviceAction drop(60s);
      runner.MakeCode(port, {{1, {1}}}, nullptr, MATRIX_MODE::kSwitch);
      ASSERT_TRUE(PauseUntil([&] { return matrix.Log().Text().ends_with("1V1."); }));
    }
    EXPECT_EQ(Told(notices, port.LinkName()),
              (std::vector<DEVICE_NOTICE>{{platform::DeviceKind::kMatrix, "ZEMB_MATRIX.held", port.LinkName(),
                                           DeviceFault::kNone, "", true}}));
  }
}

// With no pause after its command, a switch's loss shows only at the action's end: the final look tells it,
// counted.
TEST_F(MatrixLostCount, ALossFoundOnlyAtTheActionsEndIsToldWithItsCount) {
  MatrixTcpSimulator matrix;
  matrix.SetOnAccept(MatrixTcpSimulator::ON_ACCEPT::kCloseWhileOneIsOpen);
  CTCP other;
  other.Open(matrix.ControlString());
  ASSERT_TRUE(other.Send(CommandBytes("hold")));
  ASSERT_TRUE(matrix.Log().WaitForBytes(4, 10s));
  CTCP port;
  port.SetDeviceOid("ZEMB_MATRIX.late");
  port.Open(matrix.ControlString());
  CMatrixScriptRunner runner;
  ASSERT_TRUE(runner.Build(OneCommandScript(0)));
  test_support::DeviceNoticeCapture notices;
  {
    const DeviceAction drop(60s);
    runner.MakeCode(port, {{3, {3}}}, nullptr, MATRIX_MODE::kSwitch);
    ASSERT_TRUE(matrix.WaitForClosedAtAccept(1, 10s));
    EXPECT_TRUE(Told(notices, port.LinkName()).empty()) << "nothing looked at the link yet";
  }
  const std::vector<DEVICE_NOTICE> told = Told(notices, port.LinkName());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].fault, DeviceFault::kWriteFailed);
  EXPECT_EQ(told[0].detail, "1 of 1 command not sent: " + std::string(kHeldWhy));
  EXPECT_EQ(host_.log->Text(), "\nswitch(failed): 33 56 33 2E");
}

// A port that tells what the test has it tell of each send, as a link does.
class ScriptedPort : public devctrl_test::RecordingPort {
 public:
  std::string LinkName() const override { return "TCP://127.0.0.9:4001"; }
  using RecordingPort::Send;
  bool Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) override {
    RecordingPort::Send(bytes, {});
    const bool sent = onSend(*this);
    if (sent) TellDevice(LinkName(), DeviceFault::kNone);
    if (told) told(sent);
    return sent;
  }
  std::function<bool(ScriptedPort&)> onSend;  // whether the send went
};

// Commands cut because the link failed in the action, or because the action's time ran out, count as not sent,
// over the action's switches: two switches of three commands each.
TEST_F(MatrixLostCount, CommandsCutInTheActionCountAmongThoseNotSent) {
  const struct {
    const char* name;
    std::chrono::milliseconds time;  // the action's
    std::function<bool(ScriptedPort&)> onSend;
    std::size_t sent;  // commands the port was given
    std::string line;
  } cases[] = {
      {"the link fails at the first command", 60s,
       [](ScriptedPort& port) {
         port.TellCommandsNotSent(1, "the matrix closes new connections at once");
         DeviceAction::Current()->SetLinkDown(port.LinkName());
         return false;
       },
       1, "6 of 6 commands not sent: the matrix closes new connections at once"},
      {"each write waits 100 ms of 450", 450ms,
       [](ScriptedPort&) {
         DeviceAction::Current()->Charge(100ms);
         return true;
       },
       5, "1 of 6 commands not sent: the operator action's device time of 450 ms is used up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPort port;
    port.SetDeviceOid("ZEMB_MATRIX.cut");
    port.onSend = c.onSend;
    CMatrixScriptRunner runner;
    ASSERT_TRUE(runner.Build("string sp = '|';" + bad_matrix_scripts::MakeCode("code = 'A|B|C|';")));
    test_support::DeviceNoticeCapture notices;
    {
      const DeviceAction scene(c.time);
      runner.MakeCode(port, {{1, {1}}}, nullptr, MATRIX_MODE::kSwitch);
      runner.MakeCode(port, {{2, {2}}}, nullptr, MATRIX_MODE::kSwitch);
    }
    EXPECT_EQ(port.sent.size(), c.sent);
    const std::vector<DEVICE_NOTICE> told = Told(notices, port.LinkName());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().fault, DeviceFault::kWriteFailed);
    EXPECT_EQ(told.back().detail, c.line);
  }
}

// A command written twice (the script's nRepeat) switched the matrix when either copy went.
TEST_F(MatrixLostCount, ACommandWrittenInCopiesIsLostOnlyWhenNoCopyWent) {
  const struct {
    std::size_t lostCopies;  // the first ones
    std::vector<std::string> lines;
  } cases[] = {
      {1, {}},
      {2, {"1 of 1 command not sent: the matrix closes new connections at once"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lostCopies);
    ScriptedPort port;
    port.SetDeviceOid("ZEMB_MATRIX.twice");
    port.onSend = [&](ScriptedPort& self) {
      if (self.sent.size() > c.lostCopies) return true;
      self.TellCommandsNotSent(1, "the matrix closes new connections at once");
      return false;
    };
    CMatrixScriptRunner runner;
    ASSERT_TRUE(runner.Build("string sp = '|'; uint nRepeat = 2;" + bad_matrix_scripts::MakeCode("code = 'A|';")));
    test_support::DeviceNoticeCapture notices;
    {
      const DeviceAction drop(60s);
      runner.MakeCode(port, {{1, {1}}}, nullptr, MATRIX_MODE::kSwitch);
    }
    EXPECT_EQ(port.sent.size(), 2u);
    std::vector<std::string> lines;
    for (const DEVICE_NOTICE& notice : Told(notices, port.LinkName())) lines.push_back(notice.detail);
    EXPECT_EQ(lines, c.lines);
  }
}

// A serial line that hung up, and a datagram larger than UDP carries: the switch log says the command failed,
// and the line says why as each link tells it.
TEST_F(MatrixLostCount, AFailedSerialOrUdpWriteIsLoggedFailedAndTold) {
  sim::SerialUnitSimulator line;
  sim::MatrixUdpSimulator datagrams;
  const test_support::ScopedEnv com("ZEMB_COM233", line.SlavePath());
  const struct {
    const char* name;
    std::function<std::unique_ptr<CCommBase>()> open;
    std::string code;    // make_code's body
    std::string logged;  // the start of the switch log
    DeviceFault fault;
    const char* detail;  // null: the line's own words
  } cases[] = {
      {"serial line hung up",
       [&] {
         auto port = std::make_unique<CKelto>();
         port->Open("Kelto://0.0.0.0/COM=233&SETTING=9600,N,8,1");
         line.HangUp();
         return port;
       },
       "code = '1V1.|';", "\nswitch(failed): 31 56 31 2E", DeviceFault::kHungUp, nullptr},
      {"datagram too long",
       [&] {
         auto port = std::make_unique<CUDP>();
         port->Open(datagrams.ControlString());
         return port;
       },
       "code.resize(70000); for (uint i = 0; i < 70000; ++i) code[i] = 0x41; code += '|';",
       "\nswitch(failed): 41 41 41 41", DeviceFault::kWriteFailed, "1 of 1 command not sent: Message too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<CCommBase> port = c.open();
    port->SetDeviceOid("ZEMB_MATRIX.lost");
    CMatrixScriptRunner runner;
    ASSERT_TRUE(runner.Build("string sp = '|';" + bad_matrix_scripts::MakeCode(c.code)));
    test_support::DeviceNoticeCapture notices;
    const std::string logBefore = host_.log->Text();
    {
      const DeviceAction drop(60s);
      runner.MakeCode(*port, {{1, {1}}}, nullptr, MATRIX_MODE::kSwitch);
    }
    const std::string logged = host_.log->Text().substr(logBefore.size());
    EXPECT_EQ(logged.substr(0, c.logged.size()), c.logged) << logged.substr(0, 80);
    const std::vector<DEVICE_NOTICE> told = Told(notices, port->LinkName());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().fault, c.fault);
    if (c.detail) {
      EXPECT_EQ(told.back().detail, c.detail);
    }
  }
}

// A TCP port whose every write the system refuses as on a connection the matrix closed: each command is not sent.
class RefusingTcp : public CTCP {
 protected:
  platform::LINK_RESULT SendChunk(std::span<const std::uint8_t>, Clock::time_point) override {
    return {platform::LINK_STATUS::kSystemError, 0, EPIPE};
  }
};

// A write the system refuses is told with the action's count, as every loss of the matrix's commands is.
TEST_F(MatrixLostCount, AFailedTcpWriteIsToldWithTheActionsCount) {
  MatrixTcpSimulator matrix;
  RefusingTcp port;
  port.SetDeviceOid("ZEMB_MATRIX.refusing");
  port.Open(matrix.ControlString());
  CMatrixScriptRunner runner;
  ASSERT_TRUE(runner.Build(OneCommandScript(0)));
  test_support::DeviceNoticeCapture notices;
  {
    const DeviceAction scene(60s);
    for (std::int32_t n = 1; n <= 3; ++n) runner.MakeCode(port, {{n, {n}}}, nullptr, MATRIX_MODE::kSwitch);
  }
  const std::vector<DEVICE_NOTICE> told = Told(notices, port.LinkName());
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().fault, DeviceFault::kWriteFailed);
  EXPECT_EQ(told.back().detail, "3 of 3 commands not sent: " + platform::ErrorText(EPIPE));
  EXPECT_EQ(LoggedFailed(), 3u);
}

}  // namespace
