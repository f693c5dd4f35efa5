// A TCP matrix's command that goes once more is paced as on its first sending: its own pause follows the copy,
// the pause that found it lost (a switch delay) comes whole after that, and the copies' pauses count within the
// bound of their switch's pauses. A copy lost again on a connection that carried nothing puts the link down for
// the rest of the action, so a matrix that takes no command holds the operator once, not for every command.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bad_matrix_scripts.h"
#include "devctrl/matrix_script_runner.h"
#include "devctrl/tcp_port.h"
#include "devctrl_fixtures.h"
#include "platform/device_action.h"
#include "sim/matrix_net_sim.h"
#include "test_support.h"

namespace {

using devctrl_test::Clock;
using devctrl_test::CommandBytes;
using devctrl_test::kResetBeforeAnswering;
using devctrl_test::PauseUntil;
using namespace std::chrono_literals;
using platform::DeviceAction;
using sim::MatrixTcpSimulator;
using ON_ACCEPT = MatrixTcpSimulator::ON_ACCEPT;

// Writes the commands, each with the pacing, on a new connection that the matrix does not read, and resets it:
// all of them are lost, and the next look finds it.
void LoseTogether(MatrixTcpSimulator& matrix, CTCP& port, const std::vector<std::string>& commands,
                  const platform::COMMAND_PACING& pacing) {
  matrix.StopReading();
  for (const std::string& command : commands) {
    const platform::PacedCommand paced(pacing);
    ASSERT_TRUE(port.Send(CommandBytes(command)));
  }
  ASSERT_TRUE(matrix.WaitForConnections(1, 10s));
  matrix.ResetConnections();
  matrix.ResumeReading();
}

class TcpResendPacing : public ::testing::Test {
 protected:
  void SetUp() override { std::signal(SIGPIPE, SIG_DFL); }
  devctrl_test::ScopedHost host_;
};

TEST_F(TcpResendPacing, CopiesFoundLostTogetherEachKeepTheirPauseAndTheSwitchDelayComesWholeAfterThem) {
  constexpr auto kPause = 300ms;
  constexpr auto kSwitchDelay = 300ms;
  // The matrix's reads may come later than the writes on a busy machine: what they show of a pause may be less.
  constexpr auto kReadLateness = 100ms;
  const std::vector<std::string> commands{"1V1.", "2V2.", "3V3."};
  MatrixTcpSimulator matrix(sim::FramesEndingWith('.'));
  CTCP port;
  port.Open(matrix.ControlString());
  Clock::time_point delayEnded;
  {
    const DeviceAction drop(60s);
    ASSERT_NO_FATAL_FAILURE(LoseTogether(matrix, port, commands, {kPause, nullptr}));
    // The switch delay, before the units' frames: its look finds the three lost.
    ASSERT_TRUE(platform::DevicePause(kSwitchDelay));
    delayEnded = Clock::now();
  }
  const auto frames = matrix.Log().Frames();
  ASSERT_EQ(frames.size(), commands.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(std::string(frames[i].bytes.begin(), frames[i].bytes.end()), commands[i]);
    if (i > 0) {
      EXPECT_GE(frames[i].time - frames[i - 1].time, kPause - kReadLateness) << "copy " << i + 1;
    }
  }
  EXPECT_GE(delayEnded - frames.back().time, kPause + kSwitchDelay - kReadLateness);
}

TEST_F(TcpResendPacing, ACopysPauseCountsWithinItsSwitchsBound) {
  constexpr auto kPause = 100ms;
  const struct {
    const char* name;
    std::chrono::milliseconds left;  // of the switch's pauses
    bool again;
  } cases[] = {
      {"room for its pause", 250ms, true},
      {"room for exactly its pause", 100ms, true},
      {"less room than its pause", 60ms, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    CTCP port;
    port.SetDeviceOid("ZEMB_MATRIX.bounded");
    port.Open(matrix.ControlString());
    const auto left = std::make_shared<Clock::duration>(c.left);
    test_support::DeviceNoticeCapture notices;
    {
      const DeviceAction drop(60s);
      ASSERT_NO_FATAL_FAILURE(LoseTogether(matrix, port, {"1V1."}, {kPause, left}));
      ASSERT_TRUE(platform::DeviceCommandPause(1ms));
    }
    EXPECT_EQ(matrix.Log().Text(), c.again ? "1V1." : "");
    EXPECT_EQ(*left, Clock::duration(c.again ? c.left - kPause : c.left));
    std::vector<std::string> told;
    for (const auto& notice : notices.Take()) {
      if (notice.fault == platform::DeviceFault::kWriteFailed) told.push_back(notice.detail);
    }
    if (c.again) {
      EXPECT_TRUE(told.empty()) << told.front();
    } else {
      EXPECT_EQ(told, std::vector<std::string>{"1 command not sent: " + std::string(kResetBeforeAnswering) +
                                               "; once more, its pause would take its switch's pauses beyond their "
                                               "bound"});
    }
  }
}

// A switch of three commands: on a matrix another client holds, the first and its copy are lost and nothing more
// is sent in the action; on one that closes every second new connection, every command arrives.
TEST_F(TcpResendPacing, ACopyLostOnAConnectionThatCarriedNothingPutsTheLinkDown) {
  const struct {
    const char* name;
    ON_ACCEPT onAccept;
    bool down;
    std::string received;
    std::size_t closedAtAccept;
  } cases[] = {
      {"held by another client", ON_ACCEPT::kCloseWhileOneIsOpen, true, "hold", 2},
      {"closes every second new connection", ON_ACCEPT::kCloseEverySecond, false, "hold1V1.2V2.3V3.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    matrix.SetOnAccept(c.onAccept);
    CTCP other, port;
    other.Open(matrix.ControlString());
    ASSERT_TRUE(other.Send(CommandBytes("hold")));
    ASSERT_TRUE(matrix.Log().WaitForBytes(4, 10s));
    port.Open(matrix.ControlString());
    CMatrixScriptRunner runner;
    ASSERT_TRUE(runner.Build("string sp = '|'; uint nCmdDelay = 50;" +
                             bad_matrix_scripts::MakeCode("code = '1V1.|2V2.|3V3.|';")));
    {
      const DeviceAction drop(60s);
      runner.MakeCode(port, {{1, {1}}}, nullptr, MATRIX_MODE::kSwitch);
      // The switch delay, until the matrix closed what it closes, and once more to see it.
      ASSERT_TRUE(PauseUntil([&] { return matrix.ClosedAtAccept() >= c.closedAtAccept; }));
      ASSERT_TRUE(platform::DevicePause(50ms));
      EXPECT_EQ(drop.IsLinkDown(port.LinkName()), c.down);
    }
    if (!c.down) {
      ASSERT_TRUE(matrix.Log().WaitForBytes(c.received.size(), 10s));
    }
    EXPECT_EQ(matrix.Log().Text(), c.received);
    EXPECT_EQ(matrix.ClosedAtAccept(), c.closedAtAccept);
  }
}

}  // namespace
