#include "platform/tcp_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/device_action.h"
#include "platform/ready_wait.h"
#include "platform/stop_latch.h"

namespace platform {
namespace {

// Enough for the window's toolkit (its wake-up pipes, the display, dialogs) and the script processes' links.
constexpr int kMostReserved = 128;
// Dropped at most in one look: a peer that talks without end holds no one.
constexpr std::size_t kMostDropped = 64 * 1024;

LINK_RESULT SystemError(int error, std::size_t count = 0) { return {LINK_STATUS::kSystemError, count, error}; }

// How a connection whose peer closed its side ended: once the peer's close has come, our side waits in
// CLOSE_WAIT until we close; only the peer's reset, its kernel's answer to bytes that came after its close, ends it
// earlier.
PEER_LOOK::END ClosedEnd(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_CLOSE) {
    return PEER_LOOK::END::kClosedUnread;
  }
  return PEER_LOOK::END::kClosed;
}

// Whether the descriptor leaves the program its reserve: numbers are handed out lowest first, so one of n
// means n are in use below it.
bool LeavesReserve(int fd) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  const int soft = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 30));
  return fd < soft - ReservedDescriptors(soft);
}

bool SamePeer(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A socket whose connect to the peer is under way, from the local end when one is given: -1 with errno when the
// system refused it.
int StartConnect(const sockaddr_in& peer, const sockaddr_in* local) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const auto fail = [fd](int error) {
    ::close(fd);
    errno = error;
    return -1;
  };
  if (!LeavesReserve(fd)) return fail(EMFILE);
  if (local && ::bind(fd, reinterpret_cast<const sockaddr*>(local), sizeof *local) != 0) return fail(errno);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 && errno != EINPROGRESS) {
    return fail(errno);
  }
  return fd;
}

}  // namespace

int ReservedDescriptors(int limit) { return std::clamp(limit / 4, 0, kMostReserved); }

LINK_RESULT TcpStream::Connect(std::uint32_t address, std::uint16_t port, Clock::time_point deadline) {
  const LINK_RESULT begun = BeginConnect(address, port);
  return begun.Ok() ? FinishConnect(deadline) : begun;
}

LINK_RESULT TcpStream::BeginConnect(std::uint32_t address, std::uint16_t port) {
  Close();
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = htonl(address);
  fromEarlier_ = earlier_ && SamePeer(earlier_->peer, peer);
  int fd = fromEarlier_ ? StartConnect(peer, &earlier_->local) : -1;
  earlierMayStand_ = fromEarlier_ && fd < 0;
  if (fd < 0) fd = StartConnect(peer, nullptr);
  if (fd < 0) return SystemError(errno);
  connecting_ = fd;
  return {};
}

LINK_RESULT TcpStream::FinishConnect(Clock::time_point deadline) {
  if (connecting_ < 0) return {LINK_STATUS::kClosed, 0, 0};
  const int fd = std::exchange(connecting_, -1);
  const READY_WAIT ready = WaitReady(fd, POLLOUT, deadline);
  int error = 0;
  socklen_t length = sizeof error;
  if (ready == READY_WAIT::kReady && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (ready == READY_WAIT::kFailed) error = errno;
  if (ready != READY_WAIT::kReady || error != 0) {
    ::close(fd);
    if (ready == READY_WAIT::kTimeout) return {LINK_STATUS::kTimeout, 0, 0};
    if (ready == READY_WAIT::kStopped) return {LINK_STATUS::kStopped, 0, 0};
    return SystemError(error);
  }
  // Made from the earlier connection's port, the peer holds that one no more.
  if (fromEarlier_ && !earlierMayStand_) earlier_.reset();
  fd_ = fd;
  written_ = 0;
  return {};
}

LINK_RESULT TcpStream::WriteSome(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
  if (fd_ < 0) return {LINK_STATUS::kClosed, 0, 0};
  if (bytes.empty()) return {};
  for (;;) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      written_ += static_cast<std::size_t>(sent);
      return {LINK_STATUS::kOk, static_cast<std::size_t>(sent), 0};
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return SystemError(errno);
    switch (WaitReady(fd_, POLLOUT, deadline)) {
      case READY_WAIT::kReady: break;
      case READY_WAIT::kTimeout: return {LINK_STATUS::kTimeout, 0, 0};
      case READY_WAIT::kStopped: return {LINK_STATUS::kStopped, 0, 0};
      case READY_WAIT::kFailed: return SystemError(errno);
    }
  }
}

PEER_LOOK TcpStream::Look() {
  PEER_LOOK look;
  if (fd_ < 0) {
    look.end = PEER_LOOK::END::kReset;
    return look;
  }
  // A device's answers ("OK", a status line) would otherwise sit in front of its close and hide it.
  std::uint8_t dropped[4096];
  for (std::size_t total = 0; total < kMostDropped;) {
    const ssize_t n = ::recv(fd_, dropped, sizeof dropped, MSG_DONTWAIT);
    if (n > 0) {
      look.answered = true;
      total += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      look.end = ClosedEnd(fd_);
      return look;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) look.end = PEER_LOOK::END::kReset;
    return look;
  }
  // Still talking: the socket knows whether the peer's side is closed behind what is left.
  pollfd fd{fd_, POLLRDHUP, 0};
  while (::poll(&fd, 1, 0) < 0) {
    if (errno != EINTR) {
      look.end = PEER_LOOK::END::kReset;
      return look;
    }
  }
  if ((fd.revents & POLLERR) != 0) {
    look.end = PEER_LOOK::END::kReset;
  } else if ((fd.revents & (POLLRDHUP | POLLHUP)) != 0) {
    look.end = ClosedEnd(fd_);
  }
  return look;
}

std::size_t TcpStream::Unacknowledged() const {
  if (fd_ < 0) return 0;
  // For TCP the kernel's count of what was written and not yet acknowledged, sent or not.
  int queued = 0;
  if (::ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::size_t>(queued);
}

LINK_RESULT TcpStream::WaitAcknowledged(Clock::time_point deadline) {
  if (fd_ < 0) return {LINK_STATUS::kClosed, 0, 0};
  // An acknowledgement comes within a round trip, or a delayed one's 40-200 ms: short looks first, then longer.
  auto step = std::chrono::milliseconds(1);
  for (int looks = 0; Unacknowledged() > 0; ++looks) {
    if (Clock::now() >= deadline) return {LINK_STATUS::kTimeout, 0, 0};
    if (DeviceStop().IsSet()) return {LINK_STATUS::kStopped, 0, 0};
    if (looks == 50) step = std::chrono::milliseconds(5);
    // The peer's close or reset ends the wait: what it vouches for is the look's to tell.
    pollfd peer{fd_, POLLRDHUP, 0};
    const int ended = ::poll(&peer, 1, static_cast<int>(std::min(step, LeftUntil(deadline)).count()));
    if (ended > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return {LINK_STATUS::kClosed, 0, 0};
  }
  return {};
}

bool TcpStream::Probe() {
  if (fd_ < 0) return false;
  // One probe: the next would come only after the longest interval the system takes, and none ends the connection.
  // The idle time goes last: set on a connection with probes on, it sends the first once the connection has idled
  // that long, at once on one idle longer.
  const int on = 1, interval = 32767, count = 127, idle = 1;
  return ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 &&
         ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) == 0 &&
         ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
         ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0;
}

bool TcpStream::ProbeUnanswered() const {
  if (fd_ < 0) return false;
  // The kernel counts the probes that went since the peer last acknowledged anything.
  tcp_info info{};
  socklen_t length = sizeof info;
  return ::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_probes > 0;
}

void TcpStream::Close() {
  if (connecting_ >= 0) ::close(std::exchange(connecting_, -1));
  if (fd_ < 0) return;
  if (Unacknowledged() > 0) {
    // A peer that stood until now and acknowledges nothing may be gone, and keep the connection once back, as the
    // reset may never reach it: the next connect to it ends it from here.
    ENDS ends;
    socklen_t local = sizeof ends.local, peer = sizeof ends.peer;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&ends.local), &local) == 0 &&
        ::getpeername(fd_, reinterpret_cast<sockaddr*>(&ends.peer), &peer) == 0) {
      earlier_ = ends;
    }
    // Closed with a reset: the kernel keeps nothing to send once the matrix is back.
    const linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  } else {
    ::shutdown(fd_, SHUT_RDWR);
  }
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
