#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

#include "devctrl/tcp_port.h"
#include "devctrl_fixtures.h"
#include "sim/matrix_net_sim.h"
#include "test_support.h"

namespace {

using devctrl_test::CommandBytes;
using namespace std::chrono_literals;
using devctrl_test::Clock;
using sim::MatrixTcpSimulator;

// A port that notes the size of every chunk it hands to the socket.
class ChunkNotingTcp : public CTCP {
 public:
  using CTCP::CTCP;
  std::vector<std::size_t> chunks;
  std::function<void()> beforeChunk;  // run before each chunk goes to the socket
  // One chunk straight to the socket, without the check for a peer that hung up.
  platform::LINK_RESULT RawChunk(const std::string& bytes) {
    return CTCP::SendChunk(CommandBytes(bytes), Clock::now() + 1s);
  }

 protected:
  platform::LINK_RESULT SendChunk(std::span<const std::uint8_t> chunk, Clock::time_point deadline) override {
    chunks.push_back(chunk.size());
    if (beforeChunk) beforeChunk();
    return CTCP::SendChunk(chunk, deadline);
  }
};

TCP_TIMING Short() {
  TCP_TIMING timing;
  timing.connect = 200ms;
  timing.send = 300ms;
  return timing;
}

class TcpPortTest : public ::testing::Test {
 protected:
  void SetUp() override { std::signal(SIGPIPE, SIG_DFL); }  // a stray SIGPIPE ends the test program
  devctrl_test::ScopedHost host_;
  MatrixTcpSimulator matrix_;
  ChunkNotingTcp port_{Short()};
};

TEST_F(TcpPortTest, ALargeCommandGoesOutInChunksOf4096Bytes) {
  EXPECT_FALSE(port_.Open(matrix_.ControlString()));
  EXPECT_EQ(port_.GetAddress(), "127.0.0.1");
  std::string big(10000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(port_.Send(CommandBytes(big)));
  EXPECT_EQ(port_.chunks, (std::vector<std::size_t>{4096, 4096, 1808}));
  ASSERT_TRUE(matrix_.Log().WaitForBytes(big.size(), 5s));
  EXPECT_EQ(matrix_.Log().Bytes(), std::vector<std::uint8_t>(big.begin(), big.end()));
}

// An attach opens the port at start and whenever the matrix changes: a matrix that takes no connection must
// hold neither; the first send connects.
TEST_F(TcpPortTest, OpeningConnectsNothingAndTheFirstSendConnects) {
  matrix_.SetMode(MatrixTcpSimulator::MODE::kNeverAccept);
  EXPECT_FALSE(port_.Open(matrix_.ControlString()));
  EXPECT_FALSE(port_.IsConnected());
  matrix_.SetMode(MatrixTcpSimulator::MODE::kAccept);
  ASSERT_TRUE(port_.Send(CommandBytes("x")));
  EXPECT_TRUE(port_.IsConnected());
  ASSERT_TRUE(matrix_.Log().WaitForBytes(1, 5s));
}

TEST_F(TcpPortTest, OpeningTheConnectedPeerAgainKeepsTheConnection) {
  port_.Open(matrix_.ControlString());
  ASSERT_TRUE(port_.Send(CommandBytes("x")));
  EXPECT_FALSE(port_.Open(matrix_.ControlString()));
  EXPECT_TRUE(port_.IsConnected());
  ASSERT_TRUE(port_.Send(CommandBytes("y")));
  ASSERT_TRUE(matrix_.Log().WaitForBytes(2, 5s));
  EXPECT_EQ(matrix_.Connections(), 1u);
}

TEST_F(TcpPortTest, OpeningAnotherPeerClosesTheConnection) {
  MatrixTcpSimulator other;
  port_.Open(matrix_.ControlString());
  ASSERT_TRUE(port_.Send(CommandBytes("x")));
  port_.Open(other.ControlString());
  EXPECT_FALSE(port_.IsConnected());
  ASSERT_TRUE(port_.Send(CommandBytes("y")));
  ASSERT_TRUE(other.Log().WaitForBytes(1, 5s));
  EXPECT_EQ(other.Log().Bytes(), sim::Bytes("y"));
}

TEST_F(TcpPortTest, ARefusedConnectIsTriedAgainOnTheNextSend) {
  matrix_.SetMode(MatrixTcpSimulator::MODE::kRefuse);
  EXPECT_FALSE(port_.Open(matrix_.ControlString()));
  EXPECT_FALSE(port_.Send(CommandBytes("lost")));
  matrix_.SetMode(MatrixTcpSimulator::MODE::kAccept);
  ASSERT_TRUE(port_.Send(CommandBytes("late")));
  ASSERT_TRUE(matrix_.Log().WaitForBytes(4, 5s));
  EXPECT_EQ(matrix_.Log().Bytes(), sim::Bytes("late"));
}

TEST_F(TcpPortTest, AnUnreachableMatrixIsReportedOnceUntilItIsReachedAgain) {
  devctrl_test::DebugCapture debug;
  const std::string report = "matrix link: no connection to 127.0.0.1:" + std::to_string(matrix_.Port()) +
                             ": Connection refused";
  const auto reports = [&] { return test_support::Occurrences(debug.Text(), report); };
  matrix_.SetMode(MatrixTcpSimulator::MODE::kRefuse);
  EXPECT_FALSE(port_.Open(matrix_.ControlString()));
  EXPECT_FALSE(port_.Send(CommandBytes("lost")));
  EXPECT_FALSE(port_.Send(CommandBytes("lost")));
  EXPECT_EQ(reports(), 1u) << debug.Text();
  matrix_.SetMode(MatrixTcpSimulator::MODE::kAccept);
  ASSERT_TRUE(port_.Send(CommandBytes("back")));
  EXPECT_EQ(reports(), 1u);
  // The next episode is reported again.
  matrix_.SetMode(MatrixTcpSimulator::MODE::kRefuse);
  matrix_.ResetConnections();
  // A send may still go out before the reset arrives.
  const auto end = Clock::now() + 60s;
  while (port_.Send(CommandBytes("gone")) && Clock::now() < end) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(reports(), 2u) << debug.Text();
}

TEST_F(TcpPortTest, AConnectThatIsNeverAcceptedEndsAtTheConnectTimeout) {
  matrix_.SetMode(MatrixTcpSimulator::MODE::kNeverAccept);
  const auto start = Clock::now();
  EXPECT_FALSE(port_.Open(matrix_.ControlString()));
  EXPECT_FALSE(port_.Send(CommandBytes("x")));
  EXPECT_LT(Clock::now() - start, 30s);  // the system's own connect time-out would take minutes
  EXPECT_FALSE(port_.IsConnected());
}

TEST_F(TcpPortTest, APeerThatResetsNeitherKillsTheProcessNorTheNextSend) {
  port_.Open(matrix_.ControlString());
  ASSERT_TRUE(port_.Send(CommandBytes("one")));
  ASSERT_TRUE(matrix_.Log().WaitForBytes(3, 5s));
  matrix_.ResetConnections();
  // Writing into the reset connection fails; it raises no SIGPIPE.
  EXPECT_FALSE(port_.RawChunk("dead").Ok());  // the reset
  EXPECT_FALSE(port_.RawChunk("dead").Ok());  // a broken pipe

  ASSERT_TRUE(port_.Send(CommandBytes("two")));  // a new connection
  ASSERT_TRUE(matrix_.Log().WaitForBytes(6, 5s));
  const auto frames = matrix_.Log().Frames();
  EXPECT_EQ(frames.back().connection, 1u);
  EXPECT_EQ(matrix_.Log().Bytes(), sim::Bytes("onetwo"));
}

TEST_F(TcpPortTest, APeerThatClosedIsNoticedBeforeTheNextSend) {
  port_.Open(matrix_.ControlString());
  ASSERT_TRUE(port_.Send(CommandBytes("x")));
  ASSERT_TRUE(matrix_.Log().WaitForBytes(1, 5s));
  matrix_.ResetConnections();
  ASSERT_TRUE(port_.Send(CommandBytes("after")));
  ASSERT_TRUE(matrix_.Log().WaitForBytes(6, 5s));
  EXPECT_EQ(matrix_.Connections(), 2u);
}

// Matrices answer their commands ("OK", a status line) that nothing here reads, and they and firewalls close
// connections left idle: every command reaches the matrix, on a new connection after each close.
TEST_F(TcpPortTest, EveryCommandReachesAMatrixThatAnswersOrClosesIdleConnections) {
  const struct {
    const char* name;
    std::string answer;
    std::chrono::milliseconds idle;  // zero: the matrix keeps the connection
    std::size_t connections;         // after five commands
  } cases[] = {
      {"answers and keeps the connection", "OK\r\n", 0ms, 1},
      {"answers and closes idle connections", "OK\r\n", 200ms, 5},
      {"a long answer and closes idle connections", std::string(3000, 'S') + "\r\n", 200ms, 5},
      {"says nothing and closes idle connections", "", 200ms, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    matrix.SetAnswer(c.answer);
    matrix.CloseWhenIdle(c.idle);
    ChunkNotingTcp port(Short());
    port.Open(matrix.ControlString());
    std::string sent;
    for (std::size_t i = 0; i < 5; ++i) {
      const std::string command = std::to_string(i + 1) + "V1.";
      ASSERT_TRUE(port.Send(CommandBytes(command))) << command;
      sent += command;
      ASSERT_TRUE(matrix.Log().WaitForBytes(sent.size(), 10s)) << command;
      if (c.idle.count() > 0) {
        ASSERT_TRUE(matrix.WaitForIdleClosed(i + 1, 10s)) << command;
      }
    }
    EXPECT_EQ(matrix.Log().Bytes(), sim::Bytes(sent));
    EXPECT_EQ(matrix.Connections(), c.connections);
  }
}

// A matrix may close or reset a kept connection after it was looked at and before the write: the command
// goes once more on a new connection, and no more than once.
TEST_F(TcpPortTest, ACommandThatFindsAKeptConnectionClosedGoesOnceMoreOnANewOne) {
  const struct {
    const char* name;
    bool kept;            // a command went on the connection before
    int resets;           // the matrix resets the connection before each of this many writes
    bool sent;
    std::size_t connections;
  } cases[] = {
      {"a kept connection", true, 1, true, 2},
      {"a kept connection, and then its new one", true, 2, false, 2},
      {"a new connection", false, 1, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    ChunkNotingTcp port(Short());
    port.SetDeviceOid("ZEMB_MATRIX.closing");
    port.Open(matrix.ControlString());
    test_support::DeviceNoticeCapture notices;
    std::string sent;
    if (c.kept) {
      ASSERT_TRUE(port.Send(CommandBytes("warm")));
      sent = "warm";
      ASSERT_TRUE(matrix.Log().WaitForBytes(sent.size(), 10s));
    }
    std::size_t writes = 0;
    port.beforeChunk = [&] {
      // Each write is on a connection of its own: it is reset once the matrix has taken it.
      if (++writes > static_cast<std::size_t>(c.resets)) return;
      ASSERT_TRUE(matrix.WaitForConnections(writes, 10s));
      matrix.ResetConnections();
    };
    EXPECT_EQ(port.Send(CommandBytes("1V1.")), c.sent);
    if (c.sent) {
      sent += "1V1.";
      ASSERT_TRUE(matrix.Log().WaitForBytes(sent.size(), 10s));
      EXPECT_EQ(matrix.Log().Frames().back().connection, c.connections - 1);
    }
    EXPECT_EQ(matrix.Log().Bytes(), sim::Bytes(sent));
    EXPECT_EQ(matrix.Connections(), c.connections);
    // A failure is told; a command that went once more is not.
    std::vector<platform::DeviceFault> told;
    for (const auto& notice : notices.Take()) {
      if (notice.port == port.LinkName()) told.push_back(notice.fault);
    }
    EXPECT_EQ(told, c.sent ? std::vector<platform::DeviceFault>{}
                           : std::vector<platform::DeviceFault>{platform::DeviceFault::kWriteFailed});
  }
}

TEST_F(TcpPortTest, ASendToAPeerThatStopsReadingEndsAtTheSendTime) {
  port_.Open(matrix_.ControlString());
  matrix_.StopReading();
  const std::string flood(64 << 20, 'x');
  const auto start = Clock::now();
  EXPECT_FALSE(port_.Send(CommandBytes(flood)));
  EXPECT_LT(Clock::now() - start, 30s);  // the time-out is the whole send's, not each chunk's
  EXPECT_FALSE(port_.IsConnected());
  matrix_.ResumeReading();
}

TEST_F(TcpPortTest, OfflineDebuggingNeverConnects) {
  host_.SetOffline(true);
  EXPECT_FALSE(port_.Open(matrix_.ControlString()));
  EXPECT_FALSE(port_.Send(CommandBytes("x")));
  EXPECT_EQ(matrix_.Connections(), 0u);
}

TEST_F(TcpPortTest, WithoutAUsableAddressNothingConnects) {
  EXPECT_FALSE(port_.Open("TCP://matrix.local:" + std::to_string(matrix_.Port())));
  EXPECT_EQ(port_.GetAddress(), "matrix.local");
  EXPECT_FALSE(port_.Open("TCP://127.0.0.1"));
  EXPECT_FALSE(port_.Send(CommandBytes("x")));
  EXPECT_EQ(matrix_.Connections(), 0u);
}

}  // namespace
