// What a look at a device's TCP connection tells: whether the device answered, and how the connection ended,
// which says whether the device's program can have read what was written last.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/tcp_stream.h"
#include "private_network.h"
#include "system_waits.h"

namespace {

using namespace std::chrono_literals;
using platform::PEER_LOOK;
using platform::TcpStream;
using Clock = std::chrono::steady_clock;
using END = PEER_LOOK::END;

constexpr std::uint32_t kLoopback = 0x7F000001;

// A descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  // Closed with a reset: the kernel throws away what was not read.
  void Reset() {
    const linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    Close();
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The device's side: a listener on a loopback port the system chooses.
class Peer {
 public:
  Peer() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(listener_.Get(), 4), 0);
    EXPECT_EQ(::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
  }
  std::uint16_t Port() const { return port_; }
  int Accept() { return ::accept(listener_.Get(), nullptr, nullptr); }

 private:
  Fd listener_{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  std::uint16_t port_ = 0;
};

bool WaitFor(const std::function<bool()>& condition) {
  for (const auto end = Clock::now() + 30s; Clock::now() < end; std::this_thread::sleep_for(5ms)) {
    if (condition()) return true;
  }
  return condition();
}

// The port of the far end of a connection.
std::uint16_t FarPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? ntohs(address.sin_port) : 0;
}

int TcpState(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 ? info.tcpi_state : -1;
}

std::size_t Unread(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1 ? 1 : 0;
}

bool Write(TcpStream& stream, const std::string& text) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return stream.WriteSome(bytes, Clock::now() + 10s).count == text.size();
}

std::string Read(int fd, std::size_t count) {
  std::string got(count, '\0');
  std::size_t have = 0;
  while (have < count) {
    const ssize_t n = ::recv(fd, got.data() + have, count - have, 0);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  got.resize(have);
  return got;
}

// Looks until the connection shows the end (a generous while: the peer's reset comes after its close); whether
// any look saw an answer, and the end seen last.
PEER_LOOK LookUntil(TcpStream& stream, END end) {
  PEER_LOOK seen;
  WaitFor([&] {
    const PEER_LOOK look = stream.Look();
    seen.answered = seen.answered || look.answered;
    seen.end = look.end;
    return look.end == end;
  });
  return seen;
}

TEST(TcpStreamLook, TellsAnAnswerAndHowTheConnectionEnded) {
  const struct {
    const char* name;
    // What the device does with its accepted connection, and what it was sent ("1V1.", written at the
    // moment the case says).
    std::function<void(Fd& device, TcpStream& stream)> act;
    bool answered;
    END end;
  } cases[] = {
      {"reads the command and closes",
       [](Fd& device, TcpStream& stream) {
         ASSERT_TRUE(Write(stream, "1V1."));
         ASSERT_EQ(Read(device.Get(), 4), "1V1.");
         device.Close();
       },
       false, END::kClosed},
      {"closes before the command comes",
       [](Fd& device, TcpStream& stream) {
         device.Close();
         ASSERT_TRUE(WaitFor([&] { return stream.Look().end != END::kOpen; }));
         ASSERT_TRUE(Write(stream, "1V1."));  // the kernel takes it; the device's kernel refuses it
       },
       false, END::kClosedUnread},
      {"closes with the command unread",
       [](Fd& device, TcpStream& stream) {
         ASSERT_TRUE(Write(stream, "1V1."));
         ASSERT_TRUE(WaitFor([&] { return Unread(device.Get()) > 0; }));
         device.Close();
       },
       false, END::kReset},
      {"answers and resets",
       [](Fd& device, TcpStream& stream) {
         ASSERT_TRUE(Write(stream, "1V1."));
         ASSERT_EQ(Read(device.Get(), 4), "1V1.");
         ASSERT_EQ(::send(device.Get(), "OK\r\n", 4, MSG_NOSIGNAL), 4);
         device.Reset();
       },
       true, END::kReset},
      {"answers and keeps the connection",
       [](Fd& device, TcpStream& stream) {
         ASSERT_TRUE(Write(stream, "1V1."));
         ASSERT_EQ(Read(device.Get(), 4), "1V1.");
         ASSERT_EQ(::send(device.Get(), "OK\r\n", 4, MSG_NOSIGNAL), 4);
       },
       true, END::kOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Peer peer;
    TcpStream stream;
    ASSERT_TRUE(stream.Connect(kLoopback, peer.Port(), Clock::now() + 10s).Ok());
    Fd device(peer.Accept());
    ASSERT_GE(device.Get(), 0);
    ASSERT_NO_FATAL_FAILURE(c.act(device, stream));
    if (c.end == END::kOpen) {
      PEER_LOOK look;
      ASSERT_TRUE(WaitFor([&] { return (look = stream.Look()).answered; }));
      EXPECT_EQ(look.end, END::kOpen);
      EXPECT_FALSE(stream.Look().answered) << "an answer is told once";
      continue;
    }
    const PEER_LOOK look = LookUntil(stream, c.end);
    EXPECT_EQ(look.answered, c.answered);
    EXPECT_EQ(look.end, c.end);
    EXPECT_TRUE(stream.PeerHungUp());
  }
}

// More than one look drops (64 KiB) sits in front of the close: the first look still sees it.
TEST(TcpStreamLook, APeerThatSentMoreThanALookDropsAndClosedIsSeenClosedAtOnce) {
  Peer peer;
  TcpStream stream;
  ASSERT_TRUE(stream.Connect(kLoopback, peer.Port(), Clock::now() + 10s).Ok());
  Fd device(peer.Accept());
  ASSERT_GE(device.Get(), 0);
  const std::string answer(96 * 1024, 'S');
  ASSERT_EQ(::send(device.Get(), answer.data(), answer.size(), MSG_NOSIGNAL), static_cast<ssize_t>(answer.size()));
  ASSERT_EQ(::shutdown(device.Get(), SHUT_WR), 0);
  // The close has reached this side, behind every byte, once this side acknowledged it.
  ASSERT_TRUE(WaitFor([&] { return TcpState(device.Get()) == TCP_FIN_WAIT2; }));
  const PEER_LOOK look = stream.Look();
  EXPECT_TRUE(look.answered);
  EXPECT_EQ(look.end, END::kClosed);
}

// The same peer resets instead: the bytes a look does not drop do not hide the reset behind them.
TEST(TcpStreamLook, APeerThatSentMoreThanALookDropsAndResetIsSeenResetAtOnce) {
  Peer peer;
  TcpStream stream;
  ASSERT_TRUE(stream.Connect(kLoopback, peer.Port(), Clock::now() + 10s).Ok());
  Fd device(peer.Accept());
  ASSERT_GE(device.Get(), 0);
  // As much as this side's buffer takes (the device's kernel holds the rest): well over 64 KiB.
  const std::string answer(64 * 1024, 'S');
  std::size_t sent = 0;
  for (int round = 0; round < 20; ++round, std::this_thread::sleep_for(5ms)) {
    for (ssize_t n; (n = ::send(device.Get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT)) > 0;) {
      sent += static_cast<std::size_t>(n);
    }
  }
  int unacknowledged = 0;
  ASSERT_EQ(::ioctl(device.Get(), TIOCOUTQ, &unacknowledged), 0);
  ASSERT_GT(sent - static_cast<std::size_t>(unacknowledged), answer.size()) << "this side took more than a look drops";
  // Its reset reaches this side before the close returns (loopback).
  device.Reset();
  const PEER_LOOK look = stream.Look();
  EXPECT_TRUE(look.answered);
  EXPECT_EQ(look.end, END::kReset);
}

// The wait for the device's acknowledgement ends at the deadline it is given: no wait of the system's is asked for
// once it passed, but the one asked just before it (a deadline that passed asks none), and the device that holds
// what came without acknowledging it all (it reads nothing, its window is full) is waited for no longer.
TEST(TcpStreamAcknowledgement, TheWaitAsksTheSystemForNoWaitOnceItsDeadlinePassed) {
  Peer peer;
  TcpStream stream;
  ASSERT_TRUE(stream.Connect(kLoopback, peer.Port(), Clock::now() + 10s).Ok());
  const Fd device(peer.Accept());
  const std::string block(64 * 1024, '#');
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
  while (stream.WriteSome(bytes, Clock::now()).Ok()) {
  }
  ASSERT_GT(stream.Unacknowledged(), 0u);
  for (const auto ahead : {0ms, 100ms}) {
    SCOPED_TRACE(std::to_string(ahead.count()) + " ms ahead");
    const Clock::time_point deadline = Clock::now() + ahead;
    std::vector<test_support::SYSTEM_WAIT> asked;
    platform::LINK_RESULT result;
    {
      const test_support::SystemWaits waits;
      result = stream.WaitAcknowledged(deadline);
      asked = waits.Asked();
    }
    EXPECT_EQ(result.status, platform::LINK_STATUS::kTimeout);
    std::size_t late = 0;
    for (const test_support::SYSTEM_WAIT& wait : asked) late += wait.asked >= deadline ? 1 : 0;
    EXPECT_LE(late, 1u) << "of " << asked.size() << " waits asked";
    if (ahead == 0ms) {
      EXPECT_TRUE(asked.empty()) << asked.size();
    }
  }
}

// A probe asks an idle connection's peer whether it is there, without a byte its program reads, once: a device that
// is there answers it at once, and no other follows; one whose cable is out leaves it unanswered until it
// acknowledges something again. Not connected, nothing is asked.
TEST(TcpStreamProbe, APeerThatIsThereAnswersItAndOneWhoseCableIsOutDoesNot) {
  test_support::PrivateNetwork network;
  if (!network.Why().empty()) GTEST_SKIP() << network.Why();
  TcpStream unconnected;
  EXPECT_FALSE(unconnected.Probe());
  EXPECT_FALSE(unconnected.ProbeUnanswered());
  Peer peer;
  TcpStream stream;
  ASSERT_TRUE(stream.Connect(kLoopback, peer.Port(), Clock::now() + 10s).Ok());
  const Fd device(peer.Accept());
  ASSERT_TRUE(Write(stream, "1V1."));
  ASSERT_EQ(Read(device.Get(), 4), "1V1.");
  // A probe goes at once on a connection idle for a second.
  std::this_thread::sleep_for(1100ms);
  const long before = test_support::PrivateNetwork::KeepAliveProbesSent();
  ASSERT_GE(before, 0) << "the system counts no probes";
  ASSERT_TRUE(stream.Probe());
  EXPECT_TRUE(WaitFor([&] { return test_support::PrivateNetwork::KeepAliveProbesSent() == before + 1; }))
      << "the probe went";
  EXPECT_TRUE(WaitFor([&] { return !stream.ProbeUnanswered(); })) << "answered";
  EXPECT_EQ(Unread(device.Get()), 0u) << "its program reads nothing of it";
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(test_support::PrivateNetwork::KeepAliveProbesSent(), before + 1) << "no other probe followed";

  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(false));
  ASSERT_TRUE(stream.Probe());
  EXPECT_TRUE(WaitFor([&] { return stream.ProbeUnanswered(); }));
  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(true));
  ASSERT_TRUE(Write(stream, "2V2."));
  ASSERT_EQ(Read(device.Get(), 4), "2V2.");
  EXPECT_TRUE(WaitFor([&] { return !stream.ProbeUnanswered(); })) << "it acknowledged the command";
}

}  // namespace

namespace {

// The stream lets its connection go while the device's cable is out and it has not acknowledged what came last: the
// reset never reaches it, and the device keeps the connection.
void LoseWithTheCable(TcpStream& stream) {
  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(false));
  ASSERT_TRUE(Write(stream, "2V2."));
  stream.Close();
  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(true));
}

// Binds the socket of another program to the port, which then lets no other socket bind it.
bool TakePort(const Fd& taker, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(kLoopback);
  address.sin_port = htons(port);
  return ::bind(taker.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// The device keeps the connection lost with its cable: the stream's next connection to it is made from that one's
// port, which ends it at the device; where that port is taken, from another, and the stream says so; once made
// from it, the port is the stream's to choose again. A connection to another device is made from any port.
TEST(TcpStreamEarlier, AConnectionLostWithTheCableIsEndedAtTheDeviceByTheNextFromItsPort) {
  test_support::PrivateNetwork network;
  if (!network.Why().empty()) GTEST_SKIP() << network.Why();
  Peer peer;
  TcpStream stream;
  ASSERT_TRUE(stream.Connect(kLoopback, peer.Port(), Clock::now() + 10s).Ok());
  Fd kept(peer.Accept());
  const std::uint16_t port = FarPort(kept.Get());
  ASSERT_NO_FATAL_FAILURE(LoseWithTheCable(stream));
  ASSERT_EQ(TcpState(kept.Get()), TCP_ESTABLISHED) << "the device keeps it";

  ASSERT_TRUE(stream.Connect(kLoopback, peer.Port(), Clock::now() + 10s).Ok());
  EXPECT_FALSE(stream.EarlierMayStand());
  Fd again(peer.Accept());
  EXPECT_EQ(FarPort(again.Get()), port);
  EXPECT_TRUE(WaitFor([&] { return TcpState(kept.Get()) == TCP_CLOSE; })) << "ended at the device";

  // Closed in order: the next connection takes a port of its own.
  stream.Close();
  again.Close();
  ASSERT_TRUE(stream.Connect(kLoopback, peer.Port(), Clock::now() + 10s).Ok());
  EXPECT_FALSE(stream.EarlierMayStand());
  Fd third(peer.Accept());
  const std::uint16_t thirdPort = FarPort(third.Get());
  EXPECT_NE(thirdPort, port);

  ASSERT_NO_FATAL_FAILURE(LoseWithTheCable(stream));
  {
    const Fd taker(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(TakePort(taker, thirdPort));
    ASSERT_TRUE(stream.Connect(kLoopback, peer.Port(), Clock::now() + 10s).Ok());
    EXPECT_TRUE(stream.EarlierMayStand());
    Fd fourth(peer.Accept());
    EXPECT_NE(FarPort(fourth.Get()), thirdPort);
    EXPECT_EQ(TcpState(third.Get()), TCP_ESTABLISHED) << "the device still keeps it";
    stream.Close();
  }
  // The port free again, the next connection is made from it.
  ASSERT_TRUE(stream.Connect(kLoopback, peer.Port(), Clock::now() + 10s).Ok());
  EXPECT_FALSE(stream.EarlierMayStand());
  Fd fifth(peer.Accept());
  EXPECT_EQ(FarPort(fifth.Get()), thirdPort);
  EXPECT_TRUE(WaitFor([&] { return TcpState(third.Get()) == TCP_CLOSE; })) << "ended at the device";

  // Lost again: a connection to another device, with that port taken, says nothing of the first, whose earlier
  // connection the next one to it ends.
  ASSERT_NO_FATAL_FAILURE(LoseWithTheCable(stream));
  {
    Peer other;
    const Fd taker(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(TakePort(taker, thirdPort));
    ASSERT_TRUE(stream.Connect(kLoopback, other.Port(), Clock::now() + 10s).Ok());
    EXPECT_FALSE(stream.EarlierMayStand());
    const Fd elsewhere(other.Accept());
    stream.Close();
  }
  ASSERT_TRUE(stream.Connect(kLoopback, peer.Port(), Clock::now() + 10s).Ok());
  EXPECT_FALSE(stream.EarlierMayStand());
  const Fd sixth(peer.Accept());
  EXPECT_EQ(FarPort(sixth.Get()), thirdPort);
  EXPECT_TRUE(WaitFor([&] { return TcpState(fifth.Get()) == TCP_CLOSE; })) << "ended at the device";
}

}  // namespace
