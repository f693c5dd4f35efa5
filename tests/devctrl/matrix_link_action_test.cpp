// A matrix link within one operator action: a link whose connect failed or timed out, or whose write timed
// out, fails the rest of the action's sends at once and the next action tries it again, also when the connect
// was to send a command once more after its kept connection was found closed; the action's end cuts a wait
// short without blaming the link; the stop ends a connect or a write under way.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "devctrl/kelto_port.h"
#include "devctrl/tcp_port.h"
#include "devctrl_fixtures.h"
#include "platform/device_action.h"
#include "platform/stop_latch.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"

namespace {

using devctrl_test::CommandBytes;
using namespace std::chrono_literals;
using devctrl_test::Clock;
using platform::DEVICE_NOTICE;
using platform::DeviceAction;
using platform::DeviceFault;
using platform::DeviceKind;
using sim::MatrixTcpSimulator;

TCP_TIMING Timing(std::chrono::milliseconds connect, std::chrono::milliseconds send) {
  TCP_TIMING timing;
  timing.connect = connect;
  timing.send = send;
  return timing;
}

// A TCP link that runs a test's step once, just before its next chunk goes to the socket.
class SteppedTcp : public CTCP {
 public:
  using CTCP::CTCP;
  std::function<void()> beforeNextChunk;

 protected:
  platform::LINK_RESULT SendChunk(std::span<const std::uint8_t> chunk, Clock::time_point deadline) override {
    if (const auto step = std::exchange(beforeNextChunk, {})) step();
    return CTCP::SendChunk(chunk, deadline);
  }
};

class MatrixLinkInAction : public ::testing::Test {
 protected:
  void SetUp() override { std::signal(SIGPIPE, SIG_DFL); }
  std::vector<DeviceFault> Faults() {
    std::vector<DeviceFault> faults;
    for (const DEVICE_NOTICE& notice : notices_.Take()) faults.push_back(notice.fault);
    return faults;
  }

  devctrl_test::ScopedHost host_;
  test_support::DeviceNoticeCapture notices_;
  MatrixTcpSimulator matrix_;
};

// A connect that is refused and one that is never accepted (its time runs out) both put the link down for
// the rest of the action, and are told once.
TEST_F(MatrixLinkInAction, AFailedConnectFailsTheRestOfTheActionAtOnceAndTheNextActionConnects) {
  for (const MatrixTcpSimulator::MODE mode : {MatrixTcpSimulator::MODE::kRefuse, MatrixTcpSimulator::MODE::kNeverAccept}) {
    SCOPED_TRACE(mode == MatrixTcpSimulator::MODE::kRefuse ? "refused" : "never accepted");
    CTCP link(Timing(300ms, 300ms));
    link.SetDeviceOid("ZEMB_MATRIX.gone");
    link.Open(matrix_.ControlString());
    matrix_.SetMode(mode);
    {
      const DeviceAction drop;
      EXPECT_FALSE(link.Send(CommandBytes("1V1.")));
      EXPECT_TRUE(drop.IsLinkDown(link.LinkName()));
      matrix_.SetMode(MatrixTcpSimulator::MODE::kAccept);
      // The matrix takes connections again, but this action has given up on it.
      EXPECT_FALSE(link.Send(CommandBytes("1V2.")));
      EXPECT_FALSE(link.IsConnected());
    }
    EXPECT_EQ(Faults(), std::vector<DeviceFault>{DeviceFault::kCannotConnect});
    {
      const DeviceAction next;
      ASSERT_TRUE(link.Send(CommandBytes("1V3.")));
    }
    EXPECT_EQ(Faults(), std::vector<DeviceFault>{DeviceFault::kNone});
    matrix_.ClearLog();
  }
}

// The matrix resets the kept connection as the command goes, and refuses the new one that would carry it
// again: that connect is the action's one try of the link.
TEST_F(MatrixLinkInAction, AConnectToSendACommandAgainIsTheActionsOneTryOfTheLink) {
  SteppedTcp link(Timing(300ms, 300ms));
  link.SetDeviceOid("ZEMB_MATRIX.closing");
  link.Open(matrix_.ControlString());
  {
    const DeviceAction drop;
    ASSERT_TRUE(link.Send(CommandBytes("1V1.")));
    ASSERT_TRUE(matrix_.Log().WaitForBytes(4, 10s));
    link.beforeNextChunk = [&] {
      matrix_.SetMode(MatrixTcpSimulator::MODE::kRefuse);
      matrix_.ResetConnections();
    };
    EXPECT_FALSE(link.Send(CommandBytes("1V2.")));
    EXPECT_TRUE(drop.IsLinkDown(link.LinkName()));
    matrix_.SetMode(MatrixTcpSimulator::MODE::kAccept);
    EXPECT_FALSE(link.Send(CommandBytes("1V3.")));
    EXPECT_EQ(matrix_.Connections(), 1u);
  }
  EXPECT_EQ(Faults(), std::vector<DeviceFault>{DeviceFault::kCannotConnect});
  {
    const DeviceAction next;
    ASSERT_TRUE(link.Send(CommandBytes("1V4.")));
  }
  ASSERT_TRUE(matrix_.Log().WaitForBytes(8, 10s));
  EXPECT_EQ(matrix_.Log().Bytes(), sim::Bytes("1V1.1V4."));
}

TEST_F(MatrixLinkInAction, AWriteThatTimesOutFailsTheRestOfTheActionAtOnce) {
  CTCP link(Timing(5s, 300ms));
  link.SetDeviceOid("ZEMB_MATRIX.stalled");
  link.Open(matrix_.ControlString());
  {
    const DeviceAction drop;
    ASSERT_TRUE(link.Send(CommandBytes("a")));
    matrix_.StopReading();
    EXPECT_FALSE(link.Send(CommandBytes(std::string(64 << 20, 'x'))));
    matrix_.ResumeReading();
    EXPECT_FALSE(link.Send(CommandBytes("b")));
    EXPECT_FALSE(link.IsConnected());
  }
  EXPECT_EQ(Faults(), std::vector<DeviceFault>{DeviceFault::kWriteFailed});
  const DeviceAction next;
  EXPECT_TRUE(link.Send(CommandBytes("c")));
}

// A serial matrix line held by flow control takes no bytes: its first write waits out its allowance, the
// rest of the action's writes fail at once, and once the line flows the next action's write goes.
TEST_F(MatrixLinkInAction, ASerialLineWhoseOutputIsHeldIsWaitedForOncePerAction) {
  sim::SerialUnitSimulator line;
  test_support::ScopedEnv port("ZEMB_COM234", line.SlavePath());
  CKelto link;
  link.SetDeviceOid("ZEMB_MATRIX.held");
  link.Open("Kelto://0.0.0.0/COM=234&SETTING=9600,N,8,1");
  line.RefuseFrames();
  {
    const DeviceAction drop;
    EXPECT_FALSE(link.Send(CommandBytes("1V1.")));
    EXPECT_TRUE(drop.IsLinkDown("COM234"));
    const auto second = Clock::now();
    line.TakeFrames();
    EXPECT_FALSE(link.Send(CommandBytes("1V2.")));
    // Failing at once, it wrote nothing: the line records nothing of it.
    EXPECT_LT(Clock::now() - second, kSerialWriteAllowance);
  }
  EXPECT_EQ(Faults(), std::vector<DeviceFault>{DeviceFault::kHungUp});
  {
    const DeviceAction next;
    ASSERT_TRUE(link.Send(CommandBytes("1V3.")));
  }
  ASSERT_TRUE(line.Log().WaitForBytes(4, 10s));
  EXPECT_EQ(line.Log().Bytes(), sim::Bytes("1V3."));
}

// An action whose time runs out during a connect ends the wait then; the matrix is not blamed for it (its link
// stays up), and its line says the action's time was used up.
TEST_F(MatrixLinkInAction, TheActionsEndCutsAConnectShortWithoutBlamingTheLink) {
  CTCP link(Timing(60s, 60s));
  link.SetDeviceOid("ZEMB_MATRIX.slow");
  link.Open(matrix_.ControlString());
  matrix_.SetMode(MatrixTcpSimulator::MODE::kNeverAccept);
  const auto start = Clock::now();
  {
    const DeviceAction shortAction(200ms);
    EXPECT_FALSE(link.Send(CommandBytes("1V1.")));
    EXPECT_FALSE(shortAction.IsLinkDown(link.LinkName()));
    EXPECT_TRUE(shortAction.Over());
    EXPECT_FALSE(link.Send(CommandBytes("1V2.")));  // over: nothing more is tried
  }
  EXPECT_LT(Clock::now() - start, 30s);
  EXPECT_EQ(Faults(), std::vector<DeviceFault>{DeviceFault::kWriteFailed});
}

// The stop ends a connect and a write under way, whatever their allowance, and tells nothing of the link.
TEST_F(MatrixLinkInAction, TheStopEndsAConnectAndAWriteUnderWay) {
  const auto stopSoon = [](platform::StopLatch& stop) {
    return std::async(std::launch::async, [&stop] {
      std::this_thread::sleep_for(200ms);
      stop.Set();
    });
  };
  {
    platform::StopLatch stop;
    CTCP link(Timing(60s, 60s));
    link.SetDeviceOid("ZEMB_MATRIX.connecting");
    link.Open(matrix_.ControlString());
    matrix_.SetMode(MatrixTcpSimulator::MODE::kNeverAccept);
    const DeviceAction drop(60s, &stop);
    const auto setter = stopSoon(stop);
    const auto start = Clock::now();
    EXPECT_FALSE(link.Send(CommandBytes("1V1.")));
    EXPECT_LT(Clock::now() - start, 30s);
  }
  matrix_.SetMode(MatrixTcpSimulator::MODE::kAccept);
  {
    platform::StopLatch stop;
    CTCP link(Timing(60s, 60s));
    link.SetDeviceOid("ZEMB_MATRIX.writing");
    link.Open(matrix_.ControlString());
    const DeviceAction drop(60s, &stop);
    ASSERT_TRUE(link.Send(CommandBytes("a")));
    matrix_.StopReading();
    const auto setter = stopSoon(stop);
    const auto start = Clock::now();
    EXPECT_FALSE(link.Send(CommandBytes(std::string(64 << 20, 'x'))));
    EXPECT_LT(Clock::now() - start, 30s);
    matrix_.ResumeReading();
  }
  EXPECT_TRUE(Faults().empty());
}

}  // namespace
