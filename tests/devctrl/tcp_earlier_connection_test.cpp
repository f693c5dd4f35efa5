// A matrix that serves one control client at a time keeps the port's connection through a pulled cable: the port's
// reset went nowhere. Once the cable is back, the port's next connection ends that one at the matrix, made from its
// local port; where the system does not let it (another program took that port meanwhile), the matrix turns the new
// connection away, and its line names the port's own earlier connection beside another client.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devctrl/tcp_port.h"
#include "devctrl_fixtures.h"
#include "platform/device_action.h"
#include "platform/file_descriptor.h"
#include "private_network.h"
#include "sim/matrix_net_sim.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using devctrl_test::CommandBytes;
using platform::DEVICE_NOTICE;
using platform::DeviceAction;
using platform::DeviceFault;
using sim::MatrixTcpSimulator;
using test_support::PrivateNetwork;

// What the command of one action was told: nothing, sent or not. With a matrix, the action lasts, pausing as a
// switch's does, until the command is told or the matrix read it: a matrix that turns a connection away does so
// within the action.
std::optional<bool> SendInAction(CTCP& port, const std::string& command, const MatrixTcpSimulator* matrix = nullptr) {
  auto told = std::make_shared<std::optional<bool>>();
  {
    const DeviceAction action(60s);
    port.Send(CommandBytes(command), [told](bool sent) { *told = sent; });
    if (matrix) {
      EXPECT_TRUE(devctrl_test::PauseUntil(
          [&] { return told->has_value() || matrix->Log().Text().find(command) != std::string::npos; }));
    }
  }
  return *told;
}

// Binds a socket of another program to the loopback port, as one without SO_REUSEADDR does: no other socket may
// bind it then.
bool TakePort(const platform::FileDescriptor& taker, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return ::bind(taker.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

class TcpEarlierConnection : public ::testing::Test {
 protected:
  void SetUp() override { std::signal(SIGPIPE, SIG_DFL); }
  // The connect's allowance is the program's own: a kernel that waits for its SYN's retransmission after ending the
  // earlier connection connects a second later.
  static TCP_TIMING Timing() {
    TCP_TIMING timing;
    timing.send = 300ms;
    timing.acknowledge = 500ms;
    return timing;
  }

  devctrl_test::ScopedHost host_;
};

TEST_F(TcpEarlierConnection, AOneClientMatrixThatKeptItThroughAPulledCableIsFreedOrNamed) {
  const struct {
    const char* name;
    bool portTaken;
  } cases[] = {{"its port free", false}, {"its port taken by another program", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateNetwork network;
    if (!network.Why().empty()) GTEST_SKIP() << network.Why();
    MatrixTcpSimulator matrix;
    matrix.SetOnAccept(MatrixTcpSimulator::ON_ACCEPT::kCloseWhileOneIsOpen);
    CTCP port(Timing());
    port.SetDeviceOid("ZEMB_MATRIX.one");
    port.Open(matrix.ControlString());
    test_support::DeviceNoticeCapture notices;
    ASSERT_EQ(SendInAction(port, "1V1."), true);
    ASSERT_TRUE(matrix.Log().WaitForBytes(4, 10s));

    ASSERT_TRUE(PrivateNetwork::SetLoopback(false));
    ASSERT_EQ(SendInAction(port, "2V2."), false);
    ASSERT_TRUE(PrivateNetwork::SetLoopback(true));
    const std::vector<std::uint16_t> kept = PrivateNetwork::ClientsOf(matrix.Port());
    ASSERT_EQ(kept.size(), 1u) << "the matrix keeps the connection";
    notices.Take();

    const platform::FileDescriptor taker(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (c.portTaken) {
      ASSERT_TRUE(TakePort(taker, kept[0]));
    }
    const std::optional<bool> back = SendInAction(port, "3V3.", &matrix);
    const std::vector<DEVICE_NOTICE> told = notices.Take();
    ASSERT_EQ(told.size(), 1u);
    if (!c.portTaken) {
      EXPECT_EQ(back, true);
      EXPECT_EQ(PrivateNetwork::ClientsOf(matrix.Port()), kept) << "the new connection, from the same port";
      ASSERT_TRUE(matrix.Log().WaitForBytes(8, 10s));
      EXPECT_EQ(matrix.Log().Text(), "1V1.3V3.");
      EXPECT_EQ(told[0].fault, DeviceFault::kNone);
      EXPECT_TRUE(told[0].missedCommands) << "the line says what to do";
      continue;
    }
    EXPECT_EQ(back, false);
    EXPECT_EQ(PrivateNetwork::ClientsOf(matrix.Port()), kept) << "the matrix still keeps it";
    EXPECT_EQ(matrix.Log().Text(), "1V1.");
    EXPECT_EQ(told[0].fault, DeviceFault::kWriteFailed);
    EXPECT_EQ(told[0].detail,
              "1 command not sent: the matrix reset the connection before answering; another control client may be "
              "holding it, or the matrix still holds this program's earlier connection, lost with its cable, which it "
              "may keep until switched off and on");
    EXPECT_EQ(told[0].detailZh,
              "1 条命令未发送：矩阵未应答就重置了连接，可能有其他控制端占用该矩阵，或矩阵仍保留本程序断线前的连接，"
              "可能需将矩阵断电重启");
  }
}

}  // namespace
