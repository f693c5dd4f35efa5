// A TCP matrix's command is told sent only once the matrix's kernel acknowledged all of its bytes: at the action's
// end (a matrix gone under its kept connection, its cable out, acknowledges nothing and is told so, and gets nothing
// of it when it comes back), at a close in order, when a failed write lets the connection go, and at the port's end.
// Copies are looked at before each, as first sendings are: a matrix that closes in order after two commands gets
// every copy it would take.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devctrl/tcp_port.h"
#include "devctrl_fixtures.h"
#include "platform/device_action.h"
#include "private_network.h"
#include "sim/matrix_net_sim.h"
#include "tcp_told.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using devctrl_test::Clock;
using devctrl_test::CommandBytes;
using devctrl_test::Send;
using devctrl_test::TOLD;
using platform::DEVICE_NOTICE;
using platform::DeviceAction;
using platform::DeviceFault;
using sim::MatrixTcpSimulator;

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds within = 30s) {
  for (const auto end = Clock::now() + within; Clock::now() < end; std::this_thread::sleep_for(2ms)) {
    if (done()) return true;
  }
  return done();
}

// Commands of 500 bytes that tell themselves apart: "<n>V<n>" and filler up to the last byte, '.'.
std::string LongCommand(int n) {
  std::string command = std::to_string(n) + "V" + std::to_string(n);
  command.resize(499, '-');
  return command + ".";
}

class TcpAcknowledgement : public ::testing::Test {
 protected:
  void SetUp() override { std::signal(SIGPIPE, SIG_DFL); }
  static TCP_TIMING Timing() {
    TCP_TIMING timing;
    timing.connect = 300ms;
    timing.send = 300ms;
    timing.acknowledge = 500ms;
    return timing;
  }
  // The matrix holds about a packet in its kernel and reads nothing until told: most of what is written waits
  // unacknowledged.
  static void HoldLittle(MatrixTcpSimulator& matrix) {
    matrix.SetReceiveBuffer(2048);
    matrix.StopReading();
  }
  // Of the commands written, none is told sent that the matrix's kernel did not have whole (it reads them once it
  // reads again), and some are told not sent. Where the port waited for the matrix's kernel (a close it sent
  // acknowledges all that came), all it had are told sent; elsewhere an acknowledgement on its way counts for nothing,
  // the lesser fault.
  static void ExpectToldSentAsHeld(MatrixTcpSimulator& matrix, const std::vector<std::string>& commands,
                                   const std::vector<TOLD>& told, bool waited) {
    matrix.ResumeReading();
    std::size_t toldSent = 0;
    for (const TOLD& t : told) {
      ASSERT_TRUE(t->has_value()) << "every command is told";
      toldSent += **t ? 1 : 0;
    }
    std::string sent;
    for (std::size_t i = 0; i < toldSent; ++i) sent += commands[i];
    // The matrix reads what its kernel holds, also once the connection was reset.
    ASSERT_TRUE(WaitFor([&] { return matrix.Log().Text().size() >= sent.size(); })) << matrix.Log().Text().size();
    const std::string read = matrix.Log().Text();
    for (std::size_t i = 0; i < told.size(); ++i) {
      const bool held = read.size() >= (i + 1) * commands[i].size();
      EXPECT_TRUE(waited ? **told[i] == held : !**told[i] || held) << "command " << i + 1 << " of " << told.size() << "; the matrix read "
                                 << read.size() << " bytes";
    }
    EXPECT_LT(toldSent, told.size()) << "the matrix held all: the case shows nothing";
  }

  devctrl_test::ScopedHost host_;
};

// The matrix keeps its connection and reads every command; its cable is pulled after the first action. The next
// action's commands are told not sent once the action's end waited its allowance for their acknowledgement, and the
// kernel keeps nothing for the matrix: when the cable is back, it never reads them. Until then a new connection is
// waited for once an action and told; then the matrix works again, with what to do.
TEST_F(TcpAcknowledgement, AMatrixGoneUnderItsKeptConnectionIsToldNotSentAndReadsNothingOfItWhenBack) {
  test_support::PrivateNetwork network;
  if (!network.Why().empty()) GTEST_SKIP() << network.Why();
  MatrixTcpSimulator matrix;
  CTCP port(Timing());
  port.SetDeviceOid("ZEMB_MATRIX.cabled");
  port.Open(matrix.ControlString());
  test_support::DeviceNoticeCapture notices;
  TOLD first;
  {
    const DeviceAction drop(60s);
    first = Send(port, "1V1.");
  }
  EXPECT_EQ(*first, true);
  ASSERT_TRUE(matrix.Log().WaitForBytes(4, 10s));

  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(false));
  std::vector<TOLD> gone;
  bool down = false;
  const auto start = Clock::now();
  {
    const DeviceAction scene(60s);
    for (const char* command : {"2V2.", "3V3."}) gone.push_back(Send(port, command));
    EXPECT_FALSE(gone.back()->has_value()) << "told at the action's end";
    const DeviceAction* action = DeviceAction::Current();
    platform::AtDeviceActionEnd([&] { down = action->IsLinkDown(port.LinkName()); });
  }
  const auto waited = Clock::now() - start;
  for (const TOLD& told : gone) EXPECT_EQ(*told, false);
  EXPECT_TRUE(down) << "the link is down for the rest of the action";
  EXPECT_GE(waited, 500ms) << "the acknowledgement is waited for";
  EXPECT_FALSE(port.IsConnected());
  EXPECT_EQ(test_support::PrivateNetwork::HoldingBytesFor(matrix.Port()), 0u) << "the kernel keeps nothing to send the matrix";
  const std::string port_ = port.LinkName();
  const std::string unacknowledged = "2 commands not sent: the matrix did not acknowledge them within 500 ms: is it "
                                     "switched on and cabled?";
  EXPECT_EQ(notices.Take(), (std::vector<DEVICE_NOTICE>{
                                {platform::DeviceKind::kMatrix, "ZEMB_MATRIX.cabled", port_, DeviceFault::kWriteFailed,
                                 unacknowledged, false,
                                 "2 条命令未发送：矩阵在 500 毫秒内未确认收到命令：请检查矩阵是否开机、网线是否连接"}}));

  // Still gone: one connect allowance.
  TOLD refused;
  {
    const DeviceAction drop(60s);
    refused = Send(port, "4V4.");
  }
  EXPECT_EQ(*refused, false);
  const std::vector<DEVICE_NOTICE> told = notices.Take();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].fault, DeviceFault::kCannotConnect);
  EXPECT_EQ(told[0].detail, "Connection timed out");

  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(true));
  TOLD back;
  {
    const DeviceAction drop(60s);
    back = Send(port, "5V5.");
  }
  EXPECT_EQ(*back, true);
  ASSERT_TRUE(WaitFor([&] { return matrix.Log().Text().find("5V5.") != std::string::npos; }));
  EXPECT_EQ(matrix.Log().Text(), "1V1.5V5.");
  const std::vector<DEVICE_NOTICE> works = notices.Take();
  ASSERT_EQ(works.size(), 1u);
  EXPECT_EQ(works[0].fault, DeviceFault::kNone);
  EXPECT_TRUE(works[0].missedCommands) << "the line says what to do";
}

// The ways a connection ends with commands still unacknowledged: the matrix half-closes it, a later write fails,
// the matrix's address changes, the port goes. Each tells sent exactly what the matrix's kernel had.
TEST_F(TcpAcknowledgement, AConnectionThatEndsTellsSentOnlyWhatTheMatrixAcknowledged) {
  const struct {
    const char* name;
    // Ends the connection after the commands were written, within the action, for the port (null once gone).
    std::function<void(MatrixTcpSimulator&, std::unique_ptr<CTCP>&)> end;
    std::vector<std::string> whys;  // for those not sent, as the debug log says it; any of them
    bool waited;                    // the port learnt all the matrix's kernel had
  } cases[] = {
      {"the matrix half-closes with a full receive window",
       [](MatrixTcpSimulator& matrix, std::unique_ptr<CTCP>&) {
         ASSERT_TRUE(matrix.WaitForConnections(1, 10s));
         matrix.ShutConnectionsForSending();
       },
       {"the matrix closed the connection before it acknowledged them"},
       true},
      {"a write the matrix takes none of fails",
       [](MatrixTcpSimulator&, std::unique_ptr<CTCP>& port) {
         const std::vector<std::uint8_t> huge(8 << 20, '#');
         EXPECT_FALSE(port->Send(huge));
       },
       {"Connection timed out"},
       false},
      {"the matrix's address changes",
       [](MatrixTcpSimulator& matrix, std::unique_ptr<CTCP>& port) {
         port->Open("TCP://127.0.0.1:" + std::to_string(matrix.Port() == 9 ? 10 : 9));
       },
       {"the matrix's address changed before the matrix acknowledged them"},
       false},
      {"the port goes", [](MatrixTcpSimulator&, std::unique_ptr<CTCP>& port) { port.reset(); }, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    HoldLittle(matrix);
    auto port = std::make_unique<CTCP>(Timing());
    port->SetDeviceOid("ZEMB_MATRIX.full");
    port->Open(matrix.ControlString());
    std::vector<std::string> commands;
    std::vector<TOLD> told;
    devctrl_test::DebugCapture debug;
    {
      const DeviceAction scene(60s);
      for (int n = 1; n <= 20; ++n) {
        commands.push_back(LongCommand(n));
        told.push_back(Send(*port, commands.back()));
      }
      c.end(matrix, port);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectToldSentAsHeld(matrix, commands, told, c.waited));
    if (!c.whys.empty()) {
      const std::string logged = debug.Text();
      EXPECT_TRUE(std::ranges::any_of(c.whys, [&](const std::string& why) {
        return logged.find(" not sent: " + why) != std::string::npos;
      })) << logged;
    }
  }
}

// A port whose writes the test follows: after each, it waits until the matrix dealt with what was written (read it
// and, with its commands read, closed the connection), so that the port's next look finds what the matrix did,
// whatever the machine's pace.
class FollowedTcp : public CTCP {
 public:
  FollowedTcp(const MatrixTcpSimulator& matrix) : matrix_(matrix) {}
  bool following = false;

 protected:
  platform::LINK_RESULT SendChunk(std::span<const std::uint8_t> chunk, Clock::time_point deadline) override {
    const std::size_t read = matrix_.Log().Frames().size();
    const platform::LINK_RESULT result = CTCP::SendChunk(chunk, deadline);
    if (!following || !result.Ok()) return result;
    EXPECT_TRUE(WaitFor([&] { return matrix_.Log().Frames().size() > read; })) << "the matrix read no command";
    // It closes each connection on which it read two commands.
    ++copies_;
    EXPECT_TRUE(WaitFor([&] { return matrix_.ClosedAfterCommands() == copies_ / 2; }));
    return result;
  }

 private:
  const MatrixTcpSimulator& matrix_;
  std::size_t copies_ = 0;
};

// Three commands lost with their connection go once more; the matrix reads two commands a connection and closes it
// in order. The look before the third copy finds the copies' connection closed: they arrived, and the third goes on
// a new connection. Every command is told sent, and the matrix read each copy.
TEST_F(TcpAcknowledgement, CopiesAreLookedAtAsFirstSendingsAreAndAMatrixClosingAfterTwoCommandsGetsThemAll) {
  MatrixTcpSimulator matrix;
  FollowedTcp port(matrix);
  port.Open(matrix.ControlString());
  {
    const DeviceAction earlier(60s);
    EXPECT_TRUE(port.Send(CommandBytes("0V0.")));
  }
  ASSERT_TRUE(matrix.Log().WaitForFrames(1, 10s));
  std::vector<TOLD> told;
  {
    const DeviceAction scene(60s);
    const platform::PacedCommand paced({5ms, nullptr});
    for (const char* command : {"1V1.", "2V2.", "3V3."}) {
      told.push_back(Send(port, command));
      ASSERT_TRUE(WaitFor([&] { return matrix.Log().Text().find(command) != std::string::npos; }));
    }
    // Now it takes two commands a connection, and lets the kept one go with the three on it.
    matrix.ReadOneCommand('.', "", 0ms, 2);
    matrix.ClearLog();
    matrix.ResetConnections();
    port.following = true;
    ASSERT_TRUE(devctrl_test::PauseUntil([&] { return matrix.Log().Frames().size() == 3; }));
  }
  for (const TOLD& t : told) EXPECT_EQ(*t, true);
  EXPECT_EQ(matrix.Log().Text(), "1V1.2V2.3V3.");
  EXPECT_EQ(matrix.Connections(), 3u) << "the kept one, the first two copies', the third's";
}

}  // namespace
