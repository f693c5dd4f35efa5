#pragma once
// A TCP connection to a device (a matrix's command link), held in one descriptor and no more: the connect
// and each write wait on the calling thread with a deadline (platform/ready_wait.h, so they end at the stop
// too). A write never raises SIGPIPE. What the device sends is not used: it is read and dropped whenever the
// connection is looked at. A connection is refused when it would leave the rest of the program too few
// descriptors (the window's toolkit aborts when it finds none).
#include <chrono>
#include <cstdint>
#include <span>

#include "platform/byte_link.h"

namespace platform {

class TcpStream {
 public:
  using Clock = std::chrono::steady_clock;

  TcpStream() = default;
  ~TcpStream() { Close(); }
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Connects to the IPv4 address and port (host byte order) in place of any connection held, by the deadline:
  // kOk; kTimeout, kStopped; kSystemError with the errno (EMFILE also when too few descriptors would be left).
  LINK_RESULT Connect(std::uint32_t address, std::uint16_t port, Clock::time_point deadline);
  // Hands the front of bytes to the system once the connection takes some, by the deadline: the count it
  // took. kClosed when not connected; kSystemError with the errno of a failed connection (ENOBUFS: the system
  // had no buffer for it).
  LINK_RESULT WriteSome(std::span<const std::uint8_t> bytes, Clock::time_point deadline);
  // Whether the peer closed (either way or only its sending side) or reset the connection, whatever it sent
  // before; what it sent is dropped. Without waiting.
  bool PeerHungUp();
  // Shuts the connection down both ways and closes it.
  void Close();

 private:
  int fd_ = -1;
};

// Descriptors that device links leave to the rest of the program, of a soft limit of limit.
int ReservedDescriptors(int limit);

}  // namespace platform
