#include "platform/tcp_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/ready_wait.h"

namespace platform {
namespace {

// Enough for the window's toolkit (its wake-up pipes, the display, dialogs) and the script processes' links.
constexpr int kMostReserved = 128;
// Dropped at most in one look: a peer that talks without end holds no one.
constexpr std::size_t kMostDropped = 64 * 1024;

LINK_RESULT SystemError(int error, std::size_t count = 0) { return {LINK_STATUS::kSystemError, count, error}; }

// Whether the descriptor leaves the program its reserve: numbers are handed out lowest first, so one of n
// means n are in use below it.
bool LeavesReserve(int fd) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  const int soft = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 30));
  return fd < soft - ReservedDescriptors(soft);
}

}  // namespace

int ReservedDescriptors(int limit) { return std::clamp(limit / 4, 0, kMostReserved); }

LINK_RESULT TcpStream::Connect(std::uint32_t address, std::uint16_t port, Clock::time_point deadline) {
  Close();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return SystemError(errno);
  if (!LeavesReserve(fd)) {
    ::close(fd);
    return SystemError(EMFILE);
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = htonl(address);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 && errno != EINPROGRESS) {
    const int error = errno;
    ::close(fd);
    return SystemError(error);
  }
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
  fd_ = fd;
  return {};
}

LINK_RESULT TcpStream::WriteSome(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
  if (fd_ < 0) return {LINK_STATUS::kClosed, 0, 0};
  if (bytes.empty()) return {};
  for (;;) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) return {LINK_STATUS::kOk, static_cast<std::size_t>(sent), 0};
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

bool TcpStream::PeerHungUp() {
  if (fd_ < 0) return false;
  // A device's answers ("OK", a status line) would otherwise sit in front of its close and hide it.
  std::uint8_t dropped[4096];
  for (std::size_t total = 0; total < kMostDropped;) {
    const ssize_t n = ::recv(fd_, dropped, sizeof dropped, MSG_DONTWAIT);
    if (n > 0) {
      total += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return true;
    if (errno == EINTR) continue;
    return errno != EAGAIN && errno != EWOULDBLOCK;
  }
  // Still talking: the socket knows whether the peer's side is closed behind what is left.
  pollfd fd{fd_, POLLRDHUP, 0};
  while (::poll(&fd, 1, 0) < 0) {
    if (errno != EINTR) return true;
  }
  return (fd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void TcpStream::Close() {
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
