#include "devctrl/udp_port.h"

#include <asio.hpp>

#include "devctrl/control_string.h"

struct CUDP::SOCKET_STATE {
  asio::io_context io;
  asio::ip::udp::socket socket{io};
  asio::ip::udp::endpoint peer;
};

CUDP::CUDP() : state_(std::make_unique<SOCKET_STATE>()) {}

CUDP::~CUDP() {
  asio::error_code ignored;
  state_->socket.close(ignored);
}

bool CUDP::Open(const std::string& controlString) {
  auto& s = *state_;
  asio::error_code ec;
  s.socket.close(ec);
  s.socket.open(asio::ip::udp::v4(), ec);
  // A datagram socket never waits for the peer; a full send buffer is a failed send.
  if (!ec) s.socket.non_blocking(true, ec);
  const NET_PEER peer = ParseNetPeer(controlString);
  host_ = peer.host;
  s.peer = asio::ip::udp::endpoint(asio::ip::address_v4(peer.address), peer.port);
  portText_ = "UDP://" + s.peer.address().to_string() + ":" + std::to_string(peer.port);
  return true;
}

bool CUDP::Send(std::span<const std::uint8_t> bytes) {
  auto& s = *state_;
  if (!s.socket.is_open() || s.peer.port() == 0 || s.peer.address().to_v4().to_uint() == 0) return false;
  asio::error_code ec;
  const std::size_t sent = s.socket.send_to(asio::buffer(bytes.data(), bytes.size()), s.peer, 0, ec);
  if (ec || sent != bytes.size()) {
    TellDevice(portText_, platform::DeviceFault::kWriteFailed, ec ? ec.message() : std::string());
    return false;
  }
  TellDevice(portText_, platform::DeviceFault::kNone);
  return true;
}
