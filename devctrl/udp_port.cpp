#include "devctrl/udp_port.h"

#include <asio.hpp>
#include <mutex>
#include <system_error>

#include "devctrl/control_string.h"

namespace {

// One socket sends the datagrams of every UDP port: a datagram carries its peer and nothing is read, so that
// a matrix on UDP costs the program no descriptor of its own (an installation of a thousand such matrices
// stays far within the common limit of 1,024).
class UdpSender {
 public:
  // Sends the bytes as one datagram; the error, or none when every byte went.
  std::error_code SendTo(std::span<const std::uint8_t> bytes, std::uint32_t address, std::uint16_t port) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    try {
      // The socket and its event queue take descriptors, which may run out: they are made again at the next
      // send after a failure.
      if (!state_) state_ = std::make_unique<STATE>();
      if (!state_->socket.is_open()) {
        state_->socket.open(asio::ip::udp::v4(), ec);
        // A datagram socket never waits for the peer; a full send buffer is a failed send.
        if (!ec) state_->socket.non_blocking(true, ec);
        if (ec) state_->socket.close();
      }
    } catch (const std::system_error& error) {
      ec = error.code();
    }
    if (ec) return ec;
    const std::size_t sent = state_->socket.send_to(asio::buffer(bytes.data(), bytes.size()),
                                                    {asio::ip::address_v4(address), port}, 0, ec);
    if (!ec && sent != bytes.size()) ec = std::make_error_code(std::errc::message_size);
    return ec;
  }

 private:
  struct STATE {
    asio::io_context io;
    asio::ip::udp::socket socket{io};
  };
  std::mutex mutex_;
  std::unique_ptr<STATE> state_;
};

UdpSender& Sender() {
  static UdpSender sender;
  return sender;
}

}  // namespace

CUDP::CUDP() = default;

CUDP::~CUDP() = default;

bool CUDP::Open(const std::string& controlString) {
  const NET_PEER peer = ParseNetPeer(controlString);
  host_ = peer.host;
  peerAddress_ = peer.address;
  peerPort_ = peer.port;
  portText_ = "UDP://" + asio::ip::address_v4(peer.address).to_string() + ":" + std::to_string(peer.port);
  return true;
}

bool CUDP::Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) {
  bool sent = false;
  if (peerPort_ != 0 && peerAddress_ != 0) {
    const std::error_code ec = Sender().SendTo(bytes, peerAddress_, peerPort_);
    if (ec) {
      TellCommandsNotSent(1, ec.category() == std::system_category() || ec.category() == std::generic_category()
                                 ? platform::SystemWords(ec.value())
                                 : platform::WORDS::Same(ec.message()));
    } else {
      TellDevice(portText_, platform::DeviceFault::kNone);
      sent = true;
    }
  }
  if (told) told(sent);
  return sent;
}
