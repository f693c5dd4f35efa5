// What a TCP matrix link tells of a command the kernel took: sent only when nothing says the matrix lost it. A
// matrix that closes new connections at once (it serves another control client) has its kernel throw away what
// came; the command goes once more, after the pause that showed the loss, and one lost again is told as not
// sent. A matrix that closes in order lost nothing and gets nothing twice; a command the connection's close cut
// part-way is not sent again. (What the matrix sends: tcp_matrix_bytes_test.cpp.)
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "devctrl/matrix_script_runner.h"
#include "devctrl/tcp_port.h"
#include "devctrl_fixtures.h"
#include "bad_matrix_scripts.h"
#include "platform/device_action.h"
#include "sim/matrix_net_sim.h"
#include "test_support.h"

namespace {

using devctrl_test::CommandBytes;
using devctrl_test::kResetBeforeAnswering;
using devctrl_test::PauseUntil;
using namespace std::chrono_literals;
using devctrl_test::Clock;
using platform::DeviceAction;
using platform::DeviceFault;
using sim::MatrixTcpSimulator;
using ON_ACCEPT = MatrixTcpSimulator::ON_ACCEPT;


// Another control client, which the matrix serves and which then holds it.
void Hold(MatrixTcpSimulator& matrix, CTCP& holder) {
  holder.Open(matrix.ControlString());
  ASSERT_TRUE(holder.Send(CommandBytes("hold")));
  ASSERT_TRUE(matrix.Log().WaitForBytes(4, 10s));
}

class TcpLostCommands : public ::testing::Test {
 protected:
  void SetUp() override { std::signal(SIGPIPE, SIG_DFL); }
  devctrl_test::ScopedHost host_;
};

TEST_F(TcpLostCommands, ACommandTheMatrixThrewAwayGoesOnceMoreAndOneLostAgainIsToldNotSent) {
  const struct {
    const char* name;
    // Sets the matrix up before the command, and acts once the kernel took it.
    std::function<void(MatrixTcpSimulator&, CTCP& port, CTCP& other)> before, after;
    bool sent;
    std::string received;  // by the matrix, the command's copies and what came before
    std::size_t closedAtAccept;
  } cases[] = {
      {"served while another client holds it",
       [](MatrixTcpSimulator& matrix, CTCP&, CTCP& other) {
         matrix.SetOnAccept(ON_ACCEPT::kCloseWhileOneIsOpen);
         Hold(matrix, other);
       },
       {}, false, "hold", 2},
      {"closes every second new connection",
       [](MatrixTcpSimulator& matrix, CTCP&, CTCP& other) {
         matrix.SetOnAccept(ON_ACCEPT::kCloseEverySecond);
         Hold(matrix, other);  // the first, served
       },
       {}, true, "hold1V1.", 1},
      {"resets a kept connection with the command unread",
       [](MatrixTcpSimulator& matrix, CTCP& port, CTCP&) {
         {
           const DeviceAction earlier;
           ASSERT_TRUE(port.Send(CommandBytes("0V0.")));
         }
         ASSERT_TRUE(matrix.Log().WaitForBytes(4, 10s));
         // The read under way takes one more command; then the matrix reads nothing.
         matrix.StopReading();
         {
           const DeviceAction earlier;
           ASSERT_TRUE(port.Send(CommandBytes("0V1.")));
         }
         ASSERT_TRUE(matrix.Log().WaitForBytes(8, 10s));
       },
       [](MatrixTcpSimulator& matrix, CTCP&, CTCP&) {
         matrix.ResetConnections();
         matrix.ResumeReading();
       },
       true, "0V0.0V1.1V1.", 0},
      {"closes in order once it read the command",
       [](MatrixTcpSimulator& matrix, CTCP&, CTCP&) { matrix.CloseWhenIdle(50ms); }, {}, true, "1V1.", 0},
      {"says nothing and keeps the connection", {}, {}, true, "1V1.", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    CTCP port, other;
    port.SetDeviceOid("ZEMB_MATRIX.closing");
    port.Open(matrix.ControlString());
    if (c.before) {
      ASSERT_NO_FATAL_FAILURE(c.before(matrix, port, other));
    }
    test_support::DeviceNoticeCapture notices;
    auto outcome = std::make_shared<std::optional<bool>>();
    {
      const DeviceAction drop(60s);
      ASSERT_TRUE(port.Send(CommandBytes("1V1."), [outcome](bool sent) { *outcome = sent; }));
      if (c.after) c.after(matrix, port, other);
      ASSERT_TRUE(PauseUntil([&] {
        return outcome->has_value() || (c.sent && matrix.Log().Bytes().size() >= c.received.size());
      }));
      if (!c.sent) {
        EXPECT_EQ(*outcome, false) << "told in the action, by a pause after it went once more";
      }
    }
    ASSERT_TRUE(outcome->has_value()) << "told at the action's end at the latest";
    EXPECT_EQ(**outcome, c.sent);
    // What came after it on the same connection comes after any copy of it.
    if (c.sent) {
      {
        const DeviceAction next;
        ASSERT_TRUE(port.Send(CommandBytes("9V9.")));
      }
      ASSERT_TRUE(matrix.Log().WaitForBytes(c.received.size() + 4, 10s));
      EXPECT_EQ(matrix.Log().Text(), c.received + "9V9.");
    } else {
      EXPECT_EQ(matrix.Log().Text(), c.received);
    }
    EXPECT_EQ(matrix.ClosedAtAccept(), c.closedAtAccept);
    std::vector<platform::DEVICE_NOTICE> told;
    for (const auto& notice : notices.Take()) {
      if (notice.port == port.LinkName()) told.push_back(notice);
    }
    if (c.sent) {
      EXPECT_TRUE(told.empty()) << told.front().detail;
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].fault, DeviceFault::kWriteFailed);
      EXPECT_EQ(told[0].detail, "1 command not sent: " + std::string(kResetBeforeAnswering));
    }
  }
}

// The debug log says "switch(failed)" of a command the matrix threw away, and "switch(ok)" of one that went once
// more and arrived, once the pauses after it have shown which.
TEST_F(TcpLostCommands, TheSwitchLogTellsEachCommandAsWhatBecameOfIt) {
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held by another client" : "every second connection closed");
    MatrixTcpSimulator matrix;
    CTCP other;
    matrix.SetOnAccept(held ? ON_ACCEPT::kCloseWhileOneIsOpen : ON_ACCEPT::kCloseEverySecond);
    ASSERT_NO_FATAL_FAILURE(Hold(matrix, other));
    devctrl_test::DebugCapture debug;
    CTCP port;
    port.Open(matrix.ControlString());
    CMatrixScriptRunner runner;
    ASSERT_TRUE(
        runner.Build("string sp = '|'; uint nCmdDelay = 20;" + bad_matrix_scripts::MakeCode("code = '1V1.|';")));
    const std::string logBefore = host_.log->Text();
    {
      const DeviceAction drop(60s);
      runner.MakeCode(port, {{1, {1}}}, nullptr, MATRIX_MODE::kSwitch);
      ASSERT_TRUE(PauseUntil([&] { return host_.log->Text() != logBefore || matrix.Log().Bytes().size() >= 8; }));
    }
    const std::string log = host_.log->Text().substr(logBefore.size());
    EXPECT_EQ(log, held ? "\nswitch(failed): 31 56 31 2E" : "\nswitch(ok): 31 56 31 2E");
    if (held) {
      EXPECT_NE(debug.Text().find("\n" + port.LinkName() + ": 1 command not sent: " + kResetBeforeAnswering + ".\n"),
                std::string::npos)
          << debug.Text();
    }
  }
}

// A close in order seen within the action says the matrix read what had reached it: the command arrived, and
// goes no second time.
TEST_F(TcpLostCommands, AnOrderlyCloseSeenWithinTheActionTellsTheCommandArrived) {
  MatrixTcpSimulator matrix;
  matrix.CloseWhenIdle(50ms);
  CTCP port;
  port.SetDeviceOid("ZEMB_MATRIX.closing");
  port.Open(matrix.ControlString());
  test_support::DeviceNoticeCapture notices;
  auto outcome = std::make_shared<std::optional<bool>>();
  {
    const DeviceAction drop(60s);
    ASSERT_TRUE(port.Send(CommandBytes("1V1."), [outcome](bool sent) { *outcome = sent; }));
    ASSERT_TRUE(matrix.WaitForIdleClosed(1, 30s));
    ASSERT_TRUE(PauseUntil([&] { return outcome->has_value(); }));
    EXPECT_EQ(*outcome, true);
    EXPECT_FALSE(port.IsConnected());
  }
  EXPECT_EQ(matrix.Log().Text(), "1V1.");
  EXPECT_EQ(matrix.Connections(), 1u);
  for (const auto& notice : notices.Take()) EXPECT_NE(notice.fault, DeviceFault::kWriteFailed) << notice.detail;
}

// A kept connection, which carried a command before, reset with the next one unread: told as the matrix's reset,
// not as a matrix that closes new connections.
TEST_F(TcpLostCommands, AKeptConnectionResetWithTheCommandUnreadIsToldAsSuch) {
  MatrixTcpSimulator matrix;
  CTCP port;
  port.SetDeviceOid("ZEMB_MATRIX.resetting");
  port.Open(matrix.ControlString());
  {
    const DeviceAction earlier;
    ASSERT_TRUE(port.Send(CommandBytes("0V0.")));
  }
  ASSERT_TRUE(matrix.Log().WaitForBytes(4, 10s));
  matrix.StopReading();
  test_support::DeviceNoticeCapture notices;
  bool told = true;
  {
    const DeviceAction drop;
    ASSERT_TRUE(port.Send(CommandBytes("1V1."), [&](bool sent) { told = sent; }));
    // Its reset reaches the port before the close returns (loopback); the action's end finds it.
    matrix.ResetConnections();
  }
  EXPECT_FALSE(told);
  const auto faults = notices.Take();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].detail, "1 command not sent: the matrix reset the connection before reading it");
}

// A command found to have arrived only at the action's end says the link works, but not over a fault told
// after it was written: in its own action (what the action's used-up time kept from being sent), or in another
// thread's (a plan's step driving the same matrix).
TEST_F(TcpLostCommands, AnArrivalTakesBackNoFaultToldAfterTheCommandWent) {
  for (const bool otherThread : {false, true}) {
    SCOPED_TRACE(otherThread ? "told in another thread's action" : "told in the command's action");
    MatrixTcpSimulator matrix;
    CTCP port;
    port.SetDeviceOid("ZEMB_MATRIX.late");
    port.Open(matrix.ControlString());
    test_support::DeviceNoticeCapture notices;
    {
      const DeviceAction drop;
      ASSERT_TRUE(port.Send(CommandBytes("1V1.")));
      const auto tell = [&] {
        const DeviceAction step;
        port.TellSwitchNotSent(platform::WORDS::Same("a switch"), platform::WORDS::Same("the operator action's device time of 10000 ms is used up"));
      };
      if (otherThread) {
        std::thread(tell).join();
      } else {
        tell();
      }
    }
    std::vector<DeviceFault> told;
    for (const auto& notice : notices.Take()) told.push_back(notice.fault);
    EXPECT_EQ(told, std::vector<DeviceFault>{DeviceFault::kWriteFailed});
  }
}

// The matrix closes the kept connection while a command larger than the kernel holds goes: part of it went, so
// it does not go again (part of it would come twice), and it is told as not sent.
TEST_F(TcpLostCommands, ACommandCutPartWayByTheConnectionsCloseIsNotSentAgain) {
  MatrixTcpSimulator matrix;
  TCP_TIMING timing;
  timing.send = 60s;
  CTCP port(timing);
  port.SetDeviceOid("ZEMB_MATRIX.closing");
  port.Open(matrix.ControlString());
  ASSERT_TRUE(port.Send(CommandBytes("warm")));
  ASSERT_TRUE(matrix.Log().WaitForBytes(4, 10s));
  test_support::DeviceNoticeCapture notices;
  matrix.StopReading();
  // Far more than the connection's buffers hold: the write stalls part-way until the close comes.
  const std::string big(16 << 20, 'x');
  const auto closer = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(200ms);
    matrix.ResetConnections();
  });
  bool told = true;
  EXPECT_FALSE(port.Send(CommandBytes(big), [&](bool sent) { told = sent; }));
  closer.wait();
  EXPECT_FALSE(told);
  matrix.ResumeReading();
  EXPECT_EQ(matrix.Connections(), 1u) << "no new connection for it";
  const auto faults = notices.Take();
  ASSERT_FALSE(faults.empty());
  EXPECT_EQ(faults.back().fault, DeviceFault::kWriteFailed);
  EXPECT_EQ(faults.back().detail.rfind("1 command not sent: the connection closed after ", 0), 0u)
      << faults.back().detail;
  // The next command goes on a new connection, whole; of the cut one the matrix has only what it read before
  // the close.
  ASSERT_TRUE(port.Send(CommandBytes("1V1.")));
  ASSERT_TRUE(PauseUntil([&] { return matrix.Log().Text().ends_with("1V1."); }));
  const std::string text = matrix.Log().Text();
  ASSERT_LT(text.size(), 4 + big.size() + 4);
  EXPECT_EQ(text, "warm" + std::string(text.size() - 8, 'x') + "1V1.");
}

}  // namespace
