#pragma once
// A TCP connection to a device (a matrix's command link), held in one descriptor and no more: the connect
// and each write wait on the calling thread with a deadline (platform/ready_wait.h, so they end at the stop
// too). A write never raises SIGPIPE. What the device sends is not used: it is read and dropped whenever the
// connection is looked at, and a look tells whether the device answered and how the connection ended: a close
// in order, a close after which the device's kernel refused bytes that came (its program never read them), or a
// reset (its kernel threw away what its program had not read). A connection is refused when it would leave the
// rest of the program too few descriptors (the window's toolkit aborts when it finds none).
//
// A connection let go with a reset while the peer had not acknowledged all (its cable out, it switched off) may
// still stand at the peer once it is back: the reset was lost. A device that serves one client at a time then
// turns every new connection away. So the next connection to the same peer is made from the same local address
// and port: the peer's kernel answers its SYN with an acknowledgement of the old connection, which ours answers
// with a reset that ends the old one there, and the connect goes on (at once on Linux 6.18; on a kernel that
// waits for its SYN's retransmission, a second later).
#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <optional>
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

  // A connection is made (not one under way).
  bool IsOpen() const { return fd_ >= 0; }
  // Connects to the IPv4 address and port (host byte order) in place of any connection held, by the deadline:
  // kOk; kTimeout, kStopped; kSystemError with the errno (EMFILE also when too few descriptors would be left).
  // To the peer of the last connection let go while its peer may still hold it, from that connection's local
  // address and port, or, when the system refuses that (the port taken meanwhile, the address gone), from any.
  LINK_RESULT Connect(std::uint32_t address, std::uint16_t port, Clock::time_point deadline);
  // The same in two steps, so that connects to several devices go on together: Begin starts it without waiting
  // (kOk once it is under way; kSystemError as Connect), Finish waits for the one under way by the deadline and
  // tells as Connect does; a deadline that passed still finds a connect that was made meanwhile.
  LINK_RESULT BeginConnect(std::uint32_t address, std::uint16_t port);
  LINK_RESULT FinishConnect(Clock::time_point deadline);
  // A connect was begun and not finished.
  bool IsConnecting() const { return connecting_ >= 0; }
  // The connection was made from another port than an earlier one to the peer that the peer may still hold.
  bool EarlierMayStand() const { return earlierMayStand_; }
  // Hands the front of bytes to the system once the connection takes some, by the deadline: the count it
  // took. kClosed when not connected; kSystemError with the errno of a failed connection (ENOBUFS: the system
  // had no buffer for it).
  LINK_RESULT WriteSome(std::span<const std::uint8_t> bytes, Clock::time_point deadline);
  // What the connection shows now, without waiting, however much the peer sent before it closed; what it sent
  // is dropped. A closed stream looks reset.
  PEER_LOOK Look();
  // Whether the peer closed (either way or only its sending side) or reset the connection, as Look tells.
  bool PeerHungUp() { return Look().end != PEER_LOOK::END::kOpen; }
  // Bytes handed to the system on this connection (its first byte is 0): Written() less Unacknowledged() is what
  // the peer's kernel has acknowledged.
  std::uint64_t Written() const { return written_; }
  // Bytes written that the peer's kernel has not acknowledged yet: still queued, or sent and not acknowledged
  // (a peer that went away, its cable out, acknowledges nothing while writes go on into the queue); 0 when not
  // connected.
  std::size_t Unacknowledged() const;
  // Waits until the peer's kernel acknowledged every byte written, by the deadline, looking every few
  // milliseconds (no event says it): kOk; kTimeout; kStopped at the stop of this thread's device waits; kClosed
  // when not connected, or as soon as the peer closed or reset the connection.
  LINK_RESULT WaitAcknowledged(Clock::time_point deadline);
  // Asks the peer's kernel once whether it is there, without a byte its program would read: a keepalive probe, which
  // its kernel answers within a round trip, goes now on a connection idle for a second or more (on one used more
  // lately, once it has been). False when not connected or the system refused.
  bool Probe();
  // A probe went (Probe) and nothing came from the peer since: neither its answer nor any acknowledgement.
  bool ProbeUnanswered() const;
  // Shuts the connection down both ways and closes it; what the peer has not acknowledged is thrown away with a
  // reset, so that nothing written reaches the peer after the connection was let go. A connect under way ends.
  void Close();

 private:
  // The two ends of a connection let go while its peer may still hold it.
  struct ENDS {
    sockaddr_in local{};
    sockaddr_in peer{};
  };

  int fd_ = -1;
  int connecting_ = -1;      // the socket of a connect under way
  bool fromEarlier_ = false;  // it is made from the port of an earlier connection the peer may still hold
  std::uint64_t written_ = 0;
  std::optional<ENDS> earlier_;
  bool earlierMayStand_ = false;
};

// Descriptors that device links leave to the rest of the program, of a soft limit of limit.
int ReservedDescriptors(int limit);

}  // namespace platform
