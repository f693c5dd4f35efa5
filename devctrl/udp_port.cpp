#include "devctrl/udp_port.h"

#include <asio.hpp>
#include <system_error>

#include "devctrl/control_string.h"

struct CUDP::SOCKET_STATE {
  asio::io_context io;
  asio::ip::udp::socket socket{io};
};

CUDP::CUDP() = default;

CUDP::~CUDP() {
  asio::error_code ignored;
  if (state_) state_->socket.close(ignored);
}

bool CUDP::OpenSocket() {
  asio::error_code ec;
  try {
    // The socket's event queue takes descriptors of its own, which may run out.
    if (!state_) state_ = std::make_unique<SOCKET_STATE>();
    state_->socket.close(ec);
    state_->socket.open(asio::ip::udp::v4(), ec);
  } catch (const std::system_error& error) {
    ec = error.code();
  }
  // A datagram socket never waits for the peer; a full send buffer is a failed send.
  if (!ec) state_->socket.non_blocking(true, ec);
  openFailure_ = ec ? ec.message() : std::string();
  return !ec;
}

bool CUDP::Open(const std::string& controlString) {
  // A socket that cannot be made fails the sends, which say why.
  OpenSocket();
  const NET_PEER peer = ParseNetPeer(controlString);
  host_ = peer.host;
  peerAddress_ = peer.address;
  peerPort_ = peer.port;
  portText_ = "UDP://" + asio::ip::address_v4(peer.address).to_string() + ":" + std::to_string(peer.port);
  return true;
}

bool CUDP::Send(std::span<const std::uint8_t> bytes) {
  if (peerPort_ == 0 || peerAddress_ == 0) return false;
  if ((!state_ || !state_->socket.is_open()) && !OpenSocket()) {
    TellDevice(portText_, platform::DeviceFault::kWriteFailed, openFailure_);
    return false;
  }
  asio::error_code ec;
  const std::size_t sent = state_->socket.send_to(asio::buffer(bytes.data(), bytes.size()),
                                                     {asio::ip::address_v4(peerAddress_), peerPort_}, 0, ec);
  if (ec || sent != bytes.size()) {
    TellDevice(portText_, platform::DeviceFault::kWriteFailed, ec ? ec.message() : std::string());
    return false;
  }
  TellDevice(portText_, platform::DeviceFault::kNone);
  return true;
}
