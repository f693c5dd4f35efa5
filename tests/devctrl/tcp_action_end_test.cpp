// The end of an operator action waits for its TCP matrices' acknowledgement, each within its allowance from when the
// matrix owed it (its last command's write, or the probe of its kept connection that the action's beginning sent):
// matrices gone at once (a rack switched off, a network switch down) hold the window for one allowance, also beside
// another matrix's connect that does not answer, and each is told not sent for its own reason. The action's own
// time, cutting the wait short, blames no matrix; the stop ends the wait at once. Each wait is bounded by the
// deadline it was given, which the test reads, not by the time it took.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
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
using devctrl_test::Send;
using devctrl_test::TOLD;
using platform::DEVICE_NOTICE;
using platform::DeviceAction;
using platform::DeviceFault;
using platform::LINK_STATUS;
using sim::MatrixTcpSimulator;

constexpr auto kAcknowledge = 500ms;

TCP_TIMING Timing() {
  TCP_TIMING timing;
  timing.connect = 300ms;
  timing.send = 300ms;
  timing.acknowledge = kAcknowledge;
  return timing;
}

const std::string kUnacknowledged =
    "commands not sent: the matrix did not acknowledge them within 500 ms: is it switched on and cabled?";

// A port that keeps what each of its acknowledgement waits was given and ended with.
class WatchedTcp : public CTCP {
 public:
  struct WAIT {
    Clock::time_point begun;
    Clock::time_point deadline;
    LINK_STATUS status;
  };
  WatchedTcp() : CTCP(Timing()) {}
  std::vector<WAIT> waits;
  std::vector<WAIT> connects;
  std::function<void()> asWaitBegins;

 protected:
  platform::LINK_RESULT FinishConnect(Clock::time_point deadline) override {
    const Clock::time_point begun = Clock::now();
    const platform::LINK_RESULT result = CTCP::FinishConnect(deadline);
    connects.push_back({begun, deadline, result.status});
    return result;
  }
  platform::LINK_RESULT WaitAcknowledged(Clock::time_point deadline) override {
    const Clock::time_point begun = Clock::now();
    if (asWaitBegins) asWaitBegins();
    const platform::LINK_RESULT result = CTCP::WaitAcknowledged(deadline);
    waits.push_back({begun, deadline, result.status});
    return result;
  }
};

class TcpActionEnd : public ::testing::Test {
 protected:
  void SetUp() override { std::signal(SIGPIPE, SIG_DFL); }
  // A rack of count matrices on their simulators, ZEMB_MATRIX.rack1 onwards, each with a watched port opened to it.
  static void OpenRack(int count, std::vector<std::unique_ptr<MatrixTcpSimulator>>& matrices,
                       std::vector<std::unique_ptr<WatchedTcp>>& ports) {
    for (int i = 0; i < count; ++i) {
      matrices.push_back(std::make_unique<MatrixTcpSimulator>());
      ports.push_back(std::make_unique<WatchedTcp>());
      ports.back()->SetDeviceOid("ZEMB_MATRIX.rack" + std::to_string(i + 1));
      ports.back()->Open(matrices.back()->ControlString());
    }
  }
  devctrl_test::ScopedHost host_;
};

// Six matrices in one network keep their connections from an earlier action; the cable is pulled, and a scene sends
// each 16 commands. Each wait at the action's end is given a deadline one allowance after that matrix's last command
// was written, all of them within one allowance after the end began; every command is told not sent, each matrix's
// line says its own acknowledgement's reason and its link is down for the rest of the action. The kernel keeps
// nothing for them: once the cable is back, each reads only what comes next.
TEST_F(TcpActionEnd, SixMatricesGoneTogetherAreWaitedForWithinOneAllowanceEachToldItsOwnReason) {
  test_support::PrivateNetwork network;
  if (!network.Why().empty()) GTEST_SKIP() << network.Why();
  constexpr int kMatrices = 6;
  constexpr int kCommands = 16;
  std::vector<std::unique_ptr<MatrixTcpSimulator>> matrices;
  std::vector<std::unique_ptr<WatchedTcp>> ports;
  OpenRack(kMatrices, matrices, ports);
  {
    const DeviceAction earlier(60s);
    for (auto& port : ports) EXPECT_TRUE(port->Send(CommandBytes("0V0.")));
  }
  for (auto& matrix : matrices) ASSERT_TRUE(matrix->Log().WaitForBytes(4, 10s));

  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(false));
  test_support::DeviceNoticeCapture notices;
  std::vector<TOLD> told;
  std::vector<bool> down(kMatrices);
  // Just before and just after each matrix's last command was written.
  std::vector<Clock::time_point> beforeLast(kMatrices), afterLast(kMatrices);
  Clock::time_point lastWritten;
  {
    const DeviceAction scene(60s);
    for (int n = 1; n <= kCommands; ++n) {
      for (int i = 0; i < kMatrices; ++i) {
        beforeLast[i] = Clock::now();
        told.push_back(Send(*ports[i], std::to_string(n) + "V" + std::to_string(n) + "."));
        afterLast[i] = Clock::now();
      }
    }
    lastWritten = Clock::now();
    const DeviceAction* action = DeviceAction::Current();
    platform::AtDeviceActionEnd([&] {
      for (int i = 0; i < kMatrices; ++i) down[i] = action->IsLinkDown(ports[i]->LinkName());
    });
  }
  for (const TOLD& t : told) EXPECT_EQ(*t, false);
  std::vector<DEVICE_NOTICE> expected;
  for (int i = 0; i < kMatrices; ++i) {
    SCOPED_TRACE("matrix " + std::to_string(i + 1));
    const WatchedTcp& port = *ports[i];
    ASSERT_EQ(port.waits.size(), 1u);
    EXPECT_EQ(port.waits[0].status, LINK_STATUS::kTimeout);
    EXPECT_GE(port.waits[0].deadline, beforeLast[i] + kAcknowledge);
    EXPECT_LE(port.waits[0].deadline, afterLast[i] + kAcknowledge) << "from its last write";
    // The end began after the last write: its waits end within one allowance of it.
    EXPECT_LE(port.waits[0].deadline, lastWritten + kAcknowledge);
    EXPECT_TRUE(down[i]);
    EXPECT_FALSE(port.IsConnected());
    EXPECT_EQ(test_support::PrivateNetwork::HoldingBytesFor(matrices[i]->Port()), 0u);
    expected.push_back({platform::DeviceKind::kMatrix, "ZEMB_MATRIX.rack" + std::to_string(i + 1), port.LinkName(),
                        DeviceFault::kWriteFailed, "16 " + kUnacknowledged, false,
                        "16 条命令未发送：矩阵在 500 毫秒内未确认收到命令：请检查矩阵是否开机、网线是否连接"});
  }
  EXPECT_EQ(notices.Take(), expected);

  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(true));
  std::vector<TOLD> back;
  {
    const DeviceAction drop(60s);
    for (auto& port : ports) back.push_back(Send(*port, "17V17."));
  }
  for (const TOLD& t : back) EXPECT_EQ(*t, true);
  for (auto& matrix : matrices) {
    ASSERT_TRUE(matrix->Log().WaitForBytes(10, 10s));
    EXPECT_EQ(matrix->Log().Text(), "0V0.17V17.");
  }
}

// A rack of six matrices switched off: five keep their connections from an earlier action, left idle for a while as
// between operator actions, and one had closed its idle connection and needs a new connect, which never answers. The
// action's beginning begins that connect and probes the kept connections together (Reach), as the wall engine does,
// and each is told of again just before its switch. Whether the matrix of the new connect is switched first, so that
// the others' commands are written only once its connect gave up, or last, every wait ends within one allowance of
// the beginning: the connect's, and the kept connections' acknowledgement, owed since the probe they did not answer.
// Each matrix is told its own line, and once the cable is back none reads anything of the action.
TEST_F(TcpActionEnd, ARackOfKeptConnectionsAndANewConnectGoneTogetherHoldsTheActionForOneAllowance) {
  test_support::PrivateNetwork network;
  if (!network.Why().empty()) GTEST_SKIP() << network.Why();
  constexpr int kMatrices = 6;
  for (const bool newFirst : {true, false}) {
    SCOPED_TRACE(newFirst ? "the new connect's matrix switched first" : "switched last");
    ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(true));
    std::vector<std::unique_ptr<MatrixTcpSimulator>> matrices;
    std::vector<std::unique_ptr<WatchedTcp>> ports;
    OpenRack(kMatrices, matrices, ports);
    const int fresh = newFirst ? 0 : kMatrices - 1;
    {
      const DeviceAction earlier(60s);
      for (int i = 0; i < kMatrices; ++i) {
        if (i != fresh) {
          EXPECT_TRUE(ports[i]->Send(CommandBytes("0V0.")));
        }
      }
    }
    for (int i = 0; i < kMatrices; ++i) {
      if (i != fresh) {
        ASSERT_TRUE(matrices[i]->Log().WaitForBytes(4, 10s));
      }
    }
    ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(false));
    // A probe goes at once on a connection idle for a second.
    std::this_thread::sleep_for(1100ms);

    test_support::DeviceNoticeCapture notices;
    std::vector<TOLD> told;
    std::vector<Clock::time_point> sent;
    Clock::time_point reached;
    Clock::duration spent{};
    {
      const DeviceAction scene(60s);
      for (auto& port : ports) port->Reach();
      reached = Clock::now();
      for (auto& port : ports) {
        // Told of again just before its switch, as each wall of a scene tells of its own matrices.
        port->Reach();
        told.push_back(devctrl_test::SendCounted(*port, "1V1."));
        sent.push_back(Clock::now());
      }
      // Once its end waited too.
      platform::AtDeviceActionEnd([&] { spent = scene.Time() - scene.Left(); });
    }
    for (int i = 0; i < kMatrices; ++i) {
      SCOPED_TRACE("matrix " + std::to_string(i + 1));
      const WatchedTcp& port = *ports[i];
      ASSERT_TRUE(told[i]->has_value());
      EXPECT_EQ(**told[i], false);
      if (i == fresh) {
        ASSERT_EQ(port.connects.size(), 1u);
        EXPECT_EQ(port.connects[0].status, LINK_STATUS::kTimeout);
        EXPECT_LE(port.connects[0].deadline, reached + Timing().connect);
        continue;
      }
      ASSERT_EQ(port.waits.size(), 1u);
      EXPECT_EQ(port.waits[0].status, LINK_STATUS::kTimeout);
      // Owed since its write, or since the probe, which the others' connect gave time to go unanswered.
      EXPECT_LE(port.waits[0].deadline, (newFirst ? reached : sent[i]) + kAcknowledge);
      EXPECT_EQ(test_support::PrivateNetwork::HoldingBytesFor(matrices[i]->Port()), 0u);
    }
    // The connect's allowance and the acknowledgement's added would be 800 ms.
    EXPECT_LT(spent, Timing().connect + kAcknowledge);
    std::map<std::string, std::string> lines, expected;
    for (const DEVICE_NOTICE& notice : notices.Take()) lines[notice.oid] = notice.detail;
    for (int i = 0; i < kMatrices; ++i) {
      expected["ZEMB_MATRIX.rack" + std::to_string(i + 1)] =
          i == fresh ? "1 of 1 command not sent: no connection (Connection timed out)"
                     : "1 of 1 command not sent: the matrix did not acknowledge them within 500 ms: is it switched on "
                       "and cabled?";
    }
    EXPECT_EQ(lines, expected);

    ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(true));
    std::vector<TOLD> back;
    {
      const DeviceAction drop(60s);
      for (auto& port : ports) back.push_back(Send(*port, "2V2."));
    }
    for (int i = 0; i < kMatrices; ++i) {
      EXPECT_EQ(*back[i], true);
      ASSERT_TRUE(matrices[i]->Log().WaitForBytes(i == fresh ? 4 : 8, 10s));
      EXPECT_EQ(matrices[i]->Log().Text(), i == fresh ? "2V2." : "0V0.2V2.") << "nothing told not sent was read";
    }
  }
}

// Commands of 500 bytes that tell themselves apart.
std::string LongCommand(int n) {
  std::string command = std::to_string(n) + "V" + std::to_string(n);
  command.resize(499, '-');
  return command + ".";
}

// A matrix that holds little in its kernel and reads nothing keeps most of the action's commands unacknowledged, as
// one gone would. How the acknowledgement wait at the action's end ends: by its allowance, by the action's own time
// (another device used it: the matrix is not blamed, its link stays up), at the stop (nothing is told).
TEST_F(TcpActionEnd, TheAcknowledgementWaitEndsAtItsAllowanceAtTheActionsTimeOrAtTheStop) {
  const struct {
    const char* name;
    // Within the action, once its commands were written.
    std::function<void(DeviceAction&, platform::StopLatch&, WatchedTcp&)> then;
    LINK_STATUS status;
    std::chrono::milliseconds allowance;  // the wait's: from the last write, or (cut short) from the action's end
    std::string why;                      // of the line, after "<n> commands not sent: "; empty: none
    bool down;
  } cases[] = {
      {"the allowance passes", [](DeviceAction&, platform::StopLatch&, WatchedTcp&) {}, LINK_STATUS::kTimeout,
       kAcknowledge, kUnacknowledged, true},
      {"the action's time is used up first",
       [](DeviceAction& action, platform::StopLatch&, WatchedTcp&) { action.Charge(action.Left() - 100ms); },
       LINK_STATUS::kTimeout, 100ms, "commands not sent: the operator action's device time of 60000 ms is used up",
       false},
      {"the stop is asked as the wait begins",
       [](DeviceAction&, platform::StopLatch& stop, WatchedTcp& port) { port.asWaitBegins = [&stop] { stop.Set(); }; },
       LINK_STATUS::kStopped, kAcknowledge, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    matrix.SetReceiveBuffer(2048);
    matrix.StopReading();
    WatchedTcp port;
    port.SetDeviceOid("ZEMB_MATRIX.held");
    port.Open(matrix.ControlString());
    test_support::DeviceNoticeCapture notices;
    platform::StopLatch stop;
    std::vector<TOLD> told;
    bool down = false;
    Clock::time_point beforeLast, afterLast, ending;
    {
      DeviceAction scene(60s, &stop);
      for (int n = 1; n <= 20; ++n) {
        beforeLast = Clock::now();
        told.push_back(Send(port, LongCommand(n)));
        afterLast = Clock::now();
      }
      const DeviceAction* action = DeviceAction::Current();
      platform::AtDeviceActionEnd([&] { down = action->IsLinkDown(port.LinkName()); });
      c.then(scene, stop, port);
      ending = Clock::now();
    }
    ASSERT_EQ(port.waits.size(), 1u);
    EXPECT_EQ(port.waits[0].status, c.status);
    if (c.status == LINK_STATUS::kTimeout && c.down) {
      // Given from the last command's write.
      EXPECT_GE(port.waits[0].deadline, beforeLast + c.allowance);
      EXPECT_LE(port.waits[0].deadline, afterLast + c.allowance);
    } else if (c.status == LINK_STATUS::kTimeout) {
      // Cut to what the action has left, from the end's beginning, which came between these two.
      EXPECT_GE(port.waits[0].deadline, ending + c.allowance);
      EXPECT_LE(port.waits[0].deadline, port.waits[0].begun + c.allowance);
    }
    std::size_t notSent = 0;
    for (const TOLD& t : told) {
      ASSERT_TRUE(t->has_value()) << "every command is told";
      notSent += **t ? 0 : 1;
    }
    EXPECT_GT(notSent, 0u) << "the matrix held all: the case shows nothing";
    EXPECT_EQ(down, c.down);
    const std::vector<DEVICE_NOTICE> heard = notices.Take();
    if (c.why.empty()) {
      EXPECT_TRUE(heard.empty()) << heard.front().detail;
    } else {
      ASSERT_EQ(heard.size(), 1u);
      EXPECT_EQ(heard[0].detail, std::to_string(notSent) + " " + c.why);
    }
    matrix.ResumeReading();
  }
}

}  // namespace
