#include "devctrl/tcp_port.h"

#include <algorithm>
#include <asio.hpp>
#include <optional>
#include <thread>

#include "devctrl/control_string.h"
#include "devctrl/devctrl_host.h"
#include "platform/debug_output.h"

struct CTCP::SOCKET_STATE {
  asio::io_context io;
  asio::ip::tcp::socket socket{io};
};

namespace {

using Clock = std::chrono::steady_clock;

// Runs the context until done() holds or the deadline passes; on time-out the socket is closed, which ends
// the operation, and its handler has run before this returns (it refers to the caller's locals).
template <typename Done>
bool RunUntil(asio::io_context& io, asio::ip::tcp::socket& socket, Done done, Clock::time_point deadline) {
  io.restart();
  while (!done() && Clock::now() < deadline) {
    io.run_one_until(deadline);
  }
  if (done()) return true;
  asio::error_code ignored;
  socket.close(ignored);
  io.restart();
  io.run();
  return false;
}

}  // namespace

CTCP::CTCP(TCP_TIMING timing) : timing_(timing) {}

CTCP::~CTCP() { Disconnect(); }

bool CTCP::IsConnected() const { return state_ && state_->socket.is_open(); }

bool CTCP::Open(const std::string& controlString) {
  const NET_PEER peer = ParseNetPeer(controlString);
  host_ = peer.host;
  port_ = peer.port;
  if (peer.port == 0 || peer.address == 0) return false;
  if (IsConnected() && peer.address == peerAddress_ && peer.port == peerPort_) return false;
  peerAddress_ = peer.address;
  peerPort_ = peer.port;
  Disconnect();
  return Connect();
}

bool CTCP::Connect() {
  if (DevCtrlIsOffline() || peerAddress_ == 0 || peerPort_ == 0) return false;
  // The socket's event queue is made with the first connection: it takes descriptors, which may run out.
  if (!state_) {
    try {
      state_ = std::make_unique<SOCKET_STATE>();
    } catch (const std::system_error& error) {
      return ConnectFailed(error.code());
    }
  }
  auto& s = *state_;
  asio::error_code ec;
  s.socket.open(asio::ip::tcp::v4(), ec);
  if (ec) return ConnectFailed(ec);
  std::optional<asio::error_code> result;
  const asio::ip::tcp::endpoint peer(asio::ip::address_v4(peerAddress_), peerPort_);
  s.socket.async_connect(peer, [&result](const asio::error_code& e) { result = e; });
  if (!RunUntil(s.io, s.socket, [&] { return result.has_value(); }, Clock::now() + timing_.connect)) {
    return ConnectFailed(asio::error::timed_out);
  }
  if (*result) {
    s.socket.close(ec);
    return ConnectFailed(*result);
  }
  connectFailureReported_ = false;
  return true;
}

std::string CTCP::PortText() const {
  return "TCP://" + asio::ip::address_v4(peerAddress_).to_string() + ":" + std::to_string(peerPort_);
}

bool CTCP::ConnectFailed(const asio::error_code& error) {
  TellDevice(PortText(), platform::DeviceFault::kCannotConnect, error.message());
  // Once until a connection is made again: every send to an unreachable matrix tries afresh.
  if (!connectFailureReported_) {
    platform::DebugOutput("\nmatrix link: no connection to " + asio::ip::address_v4(peerAddress_).to_string() + ":" +
                          std::to_string(peerPort_) + ": " + error.message() + "\n");
    connectFailureReported_ = true;
  }
  return false;
}

void CTCP::Disconnect() {
  if (!state_) return;
  auto& socket = state_->socket;
  if (!socket.is_open()) return;
  asio::error_code ignored;
  socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

bool CTCP::PeerHungUp() {
  auto& socket = state_->socket;
  asio::error_code ec;
  socket.non_blocking(true, ec);
  char byte = 0;
  socket.receive(asio::buffer(&byte, 1), asio::socket_base::message_peek, ec);
  asio::error_code ignored;
  socket.non_blocking(false, ignored);
  return ec && ec != asio::error::would_block && ec != asio::error::try_again;
}

platform::LINK_RESULT CTCP::SendChunk(std::span<const std::uint8_t> chunk, Clock::time_point deadline) {
  auto& s = *state_;
  for (;;) {
    std::optional<asio::error_code> result;
    std::size_t sent = 0;
    s.socket.async_write_some(asio::buffer(chunk.data(), chunk.size()),
                              [&](const asio::error_code& e, std::size_t n) {
                                result = e;
                                sent = n;
                              });
    if (!RunUntil(s.io, s.socket, [&] { return result.has_value(); }, deadline)) {
      return {platform::LINK_STATUS::kTimeout, 0, 0};
    }
    if (*result == asio::error::no_buffer_space && Clock::now() + timing_.busyRetry < deadline) {
      std::this_thread::sleep_for(timing_.busyRetry);
      continue;
    }
    if (*result) return {platform::LINK_STATUS::kSystemError, sent, result->value()};
    return {platform::LINK_STATUS::kOk, sent, 0};
  }
}

bool CTCP::Send(std::span<const std::uint8_t> bytes) {
  if (IsConnected() && PeerHungUp()) Disconnect();
  if (!IsConnected() && !Connect()) return false;
  const auto deadline = Clock::now() + timing_.send;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = bytes.subspan(done, std::min(kTcpChunkBytes, bytes.size() - done));
    const auto result = SendChunk(chunk, deadline);
    done += result.count;
    if (!result.Ok() || result.count == 0) {
      Disconnect();
      const std::string why = result.status == platform::LINK_STATUS::kTimeout
                                  ? asio::error_code(asio::error::timed_out).message()
                                  : asio::error_code(result.error, asio::system_category()).message();
      TellDevice(PortText(), platform::DeviceFault::kWriteFailed, why);
      return false;
    }
  }
  TellDevice(PortText(), platform::DeviceFault::kNone);
  return true;
}
