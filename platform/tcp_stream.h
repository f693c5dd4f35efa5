#pragma once
// A TCP connection to a device (a matrix's command link), held in one descriptor and no more: the connect
// and each write wait on the calling thread with a deadline (platform/ready_wait.h, so they end at the stop
// too). A write never raises SIGPIPE. What the device sends is not used: it is read and dropped whenever the
// connection is looked at, and a look tells whether the device answered and how the connection ended: a close
// in order, a close after which the device's kernel refused bytes that came (its program never read them), or a
// reset (its kernel threw away what its program had not read). A connection is refused when it would leave the
// rest of the program too few descriptors (the window's toolkit aborts when it finds none).
#include <chrono>
#include <cstdint>
#include <span>

#include "platform/byte_link.h"

namespace platform {

// What a look at a connection found.
struct PEER_LOOK {
  enum class END : std::uint8_t {
    kOpen,          // it stands
    kClosed,        // the peer closed it in order: what had reached it was read
    kClosedUnread,  // the peer closed it, and its kernel refused bytes that reached it afterwards
    kReset,         // reset (or broken otherwise): the peer's kernel threw away what its program had not read
  };
  bool answered = false;  // the peer sent bytes since the last look
  END end = END::kOpen;
};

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
  // What the connection shows now, without waiting, however much the peer sent before it closed; what it sent
  // is dropped. A closed stream looks reset.
  PEER_LOOK Look();
  // Whether the peer closed (either way or only its sending side) or reset the connection, as Look tells.
  bool PeerHungUp() { return Look().end != PEER_LOOK::END::kOpen; }
  // Shuts the connection down both ways and closes it.
  void Close();

 private:
  int fd_ = -1;
};

// Descriptors that device links leave to the rest of the program, of a soft limit of limit.
int ReservedDescriptors(int limit);

}  // namespace platform
