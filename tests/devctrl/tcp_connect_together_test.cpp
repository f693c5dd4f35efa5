// The connects of the TCP matrices one operator action drives are begun together (CTCP::Reach), and each is waited
// for within its allowance from then: matrices that answer no connect (a rack switched off) hold the action for one
// allowance whatever their number, each told its own line; one that answers among them is connected and gets its
// command. A connect that the action's time cuts short is told as such, and the stop tells nothing. Each wait is
// bounded by the deadline it was given, which the test reads, not by the time it took.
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
#include "platform/stop_latch.h"
#include "private_network.h"
#include "sim/matrix_net_sim.h"
#include "tcp_told.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using devctrl_test::Clock;
using devctrl_test::CommandBytes;
using devctrl_test::SendCounted;
using devctrl_test::TOLD;
using platform::DEVICE_NOTICE;
using platform::DeviceAction;
using platform::DeviceFault;
using platform::LINK_STATUS;
using sim::MatrixTcpSimulator;

constexpr auto kConnect = 500ms;

TCP_TIMING ConnectTiming(std::chrono::milliseconds connect = kConnect) {
  TCP_TIMING timing;
  timing.connect = connect;
  timing.send = 300ms;
  timing.acknowledge = 500ms;
  return timing;
}

// A port that keeps what each of its connect waits was given and ended with.
class ConnectWatchedTcp : public CTCP {
 public:
  struct WAIT {
    Clock::time_point deadline;
    LINK_STATUS status;
  };
  explicit ConnectWatchedTcp(TCP_TIMING timing = ConnectTiming()) : CTCP(timing) {}
  std::vector<WAIT> waits;
  std::function<void()> asWaitBegins;

 protected:
  platform::LINK_RESULT FinishConnect(Clock::time_point deadline) override {
    if (asWaitBegins) asWaitBegins();
    const platform::LINK_RESULT result = CTCP::FinishConnect(deadline);
    waits.push_back({deadline, result.status});
    return result;
  }
};

class TcpConnectTogether : public ::testing::Test {
 protected:
  void SetUp() override { std::signal(SIGPIPE, SIG_DFL); }
  devctrl_test::ScopedHost host_;
};

// Six matrices in a private network that answer no connect (their accept queues are full), with one command each in
// one action, alone and with a matrix that answers among them. Every connect's deadline is one allowance after the
// connects were begun together, however many waited before it; each matrix that does not answer is told its own
// line, and the one that answers is sent its command.
TEST_F(TcpConnectTogether, SixMatricesThatAnswerNoConnectHoldTheActionForOneAllowanceEachToldItsOwnLine) {
  test_support::PrivateNetwork network;
  if (!network.Why().empty()) GTEST_SKIP() << network.Why();
  constexpr int kMatrices = 6;
  for (const int answering : {-1, 2}) {
    SCOPED_TRACE(answering < 0 ? "none answers" : "the third answers");
    std::vector<std::unique_ptr<MatrixTcpSimulator>> matrices;
    std::vector<std::unique_ptr<ConnectWatchedTcp>> ports;
    for (int i = 0; i < kMatrices; ++i) {
      matrices.push_back(std::make_unique<MatrixTcpSimulator>());
      if (i != answering) matrices.back()->SetMode(MatrixTcpSimulator::MODE::kNeverAccept);
      ports.push_back(std::make_unique<ConnectWatchedTcp>());
      ports.back()->SetDeviceOid("ZEMB_MATRIX.rack" + std::to_string(i + 1));
      ports.back()->Open(matrices.back()->ControlString());
    }
    test_support::DeviceNoticeCapture notices;
    std::vector<TOLD> told;
    Clock::time_point beginning, reached;
    Clock::duration spent{};
    {
      const DeviceAction scene(60s);
      beginning = Clock::now();
      for (auto& port : ports) port->Reach();
      reached = Clock::now();
      for (int i = 0; i < kMatrices; ++i) {
        told.push_back(SendCounted(*ports[i], std::to_string(i + 1) + "V" + std::to_string(i + 1) + "."));
      }
      spent = scene.Time() - scene.Left();
    }
    // The six allowances added would be 3 s: a busy machine does not make one of them as long.
    EXPECT_LT(spent, 3 * kConnect) << "the connects' waits share one allowance";
    std::vector<DEVICE_NOTICE> expected;
    for (int i = 0; i < kMatrices; ++i) {
      SCOPED_TRACE("matrix " + std::to_string(i + 1));
      const ConnectWatchedTcp& port = *ports[i];
      ASSERT_TRUE(told[i]->has_value()) << "every command is told";
      ASSERT_EQ(port.waits.size(), 1u);
      EXPECT_GE(port.waits[0].deadline, beginning + kConnect);
      EXPECT_LE(port.waits[0].deadline, reached + kConnect);
      if (i == answering) {
        EXPECT_EQ(port.waits[0].status, LINK_STATUS::kOk);
        EXPECT_EQ(**told[i], true);
        EXPECT_TRUE(matrices[i]->Log().WaitForBytes(4, 10s));
        EXPECT_EQ(matrices[i]->Log().Text(), "3V3.");
        continue;
      }
      EXPECT_EQ(port.waits[0].status, LINK_STATUS::kTimeout);
      EXPECT_EQ(**told[i], false);
      expected.push_back({platform::DeviceKind::kMatrix, "ZEMB_MATRIX.rack" + std::to_string(i + 1), port.LinkName(),
                          DeviceFault::kWriteFailed, "1 of 1 command not sent: no connection (Connection timed out)",
                          false, "1 条命令中 1 条未发送：无法连接（连接超时）"});
    }
    EXPECT_EQ(notices.Take(), expected);
  }
}

// A connect whose allowance (10 s) the action's time (100 ms left) cuts short blames no matrix: its line says the
// action's time was used up, and its link is not down. At the stop nothing is told. Whether the connect was begun
// beforehand or by the send.
TEST_F(TcpConnectTogether, AConnectTheActionsTimeCutsShortIsToldSoAndOneTheStopEndsIsNot) {
  test_support::PrivateNetwork network;
  if (!network.Why().empty()) GTEST_SKIP() << network.Why();
  const struct {
    const char* name;
    bool reached;
    bool stop;  // asked as the wait begins; else the action has 100 ms left
  } cases[] = {
      {"the action's time, begun beforehand", true, false},
      {"the action's time, begun by the send", false, false},
      {"the stop", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    matrix.SetMode(MatrixTcpSimulator::MODE::kNeverAccept);
    ConnectWatchedTcp port(ConnectTiming(10s));
    port.SetDeviceOid("ZEMB_MATRIX.late");
    port.Open(matrix.ControlString());
    test_support::DeviceNoticeCapture notices;
    platform::StopLatch stop;
    TOLD told;
    bool down = true;
    {
      DeviceAction drop(60s, &stop);
      if (c.reached) port.Reach();
      if (c.stop) {
        port.asWaitBegins = [&stop] { stop.Set(); };
      } else {
        drop.Charge(drop.Left() - 100ms);
      }
      told = SendCounted(port, "1V1.");
      down = drop.IsLinkDown(port.LinkName());
    }
    ASSERT_TRUE(told->has_value());
    EXPECT_EQ(**told, false);
    EXPECT_FALSE(down) << "the matrix is not blamed";
    ASSERT_EQ(port.waits.size(), 1u);
    const std::vector<DEVICE_NOTICE> heard = notices.Take();
    if (c.stop) {
      EXPECT_EQ(port.waits[0].status, LINK_STATUS::kStopped);
      EXPECT_TRUE(heard.empty()) << heard.front().detail;
      continue;
    }
    EXPECT_EQ(port.waits[0].status, LINK_STATUS::kTimeout);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].detail, "1 of 1 command not sent: the operator action's device time of 60000 ms is used up");
    EXPECT_EQ(heard[0].detailZh, "1 条命令中 1 条未发送：本次操作的设备等待时间（60000 毫秒）已用完");
  }
}

// A connect begun for an action whose send did not come ends with the action; the next action's send connects
// afresh, within an allowance of its own.
TEST_F(TcpConnectTogether, AConnectBegunForAnActionThatDidNotUseItEndsWithIt) {
  MatrixTcpSimulator matrix;
  ConnectWatchedTcp port;
  port.SetDeviceOid("ZEMB_MATRIX.unused");
  port.Open(matrix.ControlString());
  {
    const DeviceAction drop(60s);
    port.Reach();
    EXPECT_TRUE(port.IsConnecting());
  }
  EXPECT_FALSE(port.IsConnecting());
  EXPECT_FALSE(port.IsConnected());
  TOLD told;
  Clock::time_point sending;
  {
    const DeviceAction drop(60s);
    sending = Clock::now();
    told = devctrl_test::Send(port, "1V1.");
  }
  EXPECT_EQ(*told, true);
  ASSERT_EQ(port.waits.size(), 1u);
  EXPECT_GE(port.waits[0].deadline, sending + kConnect);
  EXPECT_TRUE(matrix.Log().WaitForBytes(4, 10s));
  EXPECT_EQ(matrix.Log().Text(), "1V1.");
}

// One action tells the port of its matrix more than once: a scene over two walls tells of all their matrices before
// the first wall's switch, and each wall again before its own. The connect begun by the first is not begun again:
// the send finishes it within its allowance from the first, and the matrix gets one connection.
TEST_F(TcpConnectTogether, AConnectIsBegunOnceAnActionHoweverOftenItIsToldOfItsMatrix) {
  MatrixTcpSimulator matrix;
  ConnectWatchedTcp port;
  port.SetDeviceOid("ZEMB_MATRIX.twice");
  port.Open(matrix.ControlString());
  Clock::time_point reached;
  TOLD told;
  {
    const DeviceAction scene(60s);
    port.Reach();
    reached = Clock::now();
    // The first wall's work before the second wall tells of the matrix again.
    std::this_thread::sleep_for(50ms);
    port.Reach();
    told = devctrl_test::Send(port, "1V1.");
  }
  EXPECT_EQ(*told, true);
  ASSERT_EQ(port.waits.size(), 1u);
  EXPECT_LE(port.waits[0].deadline, reached + kConnect) << "counted from the first";
  EXPECT_TRUE(matrix.Log().WaitForBytes(4, 10s));
  EXPECT_EQ(matrix.Log().Text(), "1V1.");
  EXPECT_EQ(matrix.Connections(), 1u);
}

// A kept connection that the matrix closed meanwhile, as many close one left idle, is made again with the others
// when the next action begins them; one that stands is kept, and nothing is begun for it.
TEST_F(TcpConnectTogether, AKeptConnectionTheMatrixClosedIsMadeAgainWithTheOthers) {
  MatrixTcpSimulator matrix;
  ConnectWatchedTcp port;
  port.SetDeviceOid("ZEMB_MATRIX.idle");
  port.Open(matrix.ControlString());
  TOLD first;
  {
    const DeviceAction drop(60s);
    first = devctrl_test::Send(port, "1V1.");
  }
  EXPECT_EQ(*first, true);
  {
    const DeviceAction drop(60s);
    port.Reach();
    EXPECT_TRUE(port.IsConnected()) << "it stands";
    EXPECT_FALSE(port.IsConnecting());
  }
  matrix.CloseWhenIdle(50ms);
  ASSERT_TRUE(matrix.WaitForIdleClosed(1, 30s));
  TOLD told;
  {
    const DeviceAction drop(60s);
    port.Reach();
    EXPECT_TRUE(port.IsConnecting()) << "the closed one is seen, and a connect begun";
    told = devctrl_test::Send(port, "2V2.");
  }
  EXPECT_EQ(*told, true);
  EXPECT_EQ(port.waits.size(), 2u);
  EXPECT_TRUE(matrix.Log().WaitForBytes(8, 10s));
  EXPECT_EQ(matrix.Log().Text(), "1V1.2V2.");
}

}  // namespace
