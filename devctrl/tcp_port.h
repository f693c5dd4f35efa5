#pragma once
// The default controller's TCP port ("TCP://192.168.1.20:4001"). It connects lazily (at open when the peer
// changes, or at the next send after a failure), sends in chunks of at most 4096 bytes and disconnects after
// any failed send; every wait is bounded. A peer that hung up is noticed before the next send, which
// reconnects; a peer that resets never raises SIGPIPE.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <system_error>

#include "devctrl/comm_base.h"
#include "platform/byte_link.h"

inline constexpr std::size_t kTcpChunkBytes = 4096;

struct TCP_TIMING {
  std::chrono::milliseconds connect{2000};    // one connection attempt
  std::chrono::milliseconds send{3000};       // the whole of one Send
  std::chrono::milliseconds busyRetry{100};   // pause before a send the system refused for want of buffers
};

class CTCP : public CCommBase {
 public:
  explicit CTCP(TCP_TIMING timing = {});
  ~CTCP() override;
  // Takes host and port from the string. Connects when both are usable and differ from the connected
  // peer's (or nothing is connected): true when that connection was made; false when nothing was done.
  bool Open(const std::string& controlString) override;
  // Connects first when needed (never in offline debugging); false when that fails, when a chunk fails or
  // the send time passes (the connection is then closed).
  bool Send(std::span<const std::uint8_t> bytes) override;
  const std::string& GetAddress() const override { return host_; }
  bool IsConnected() const;

 protected:
  // Sends the front of chunk (at most kTcpChunkBytes) before the deadline; the count sent.
  virtual platform::LINK_RESULT SendChunk(std::span<const std::uint8_t> chunk,
                                          std::chrono::steady_clock::time_point deadline);

 private:
  bool Connect();
  // Reports a failed connection once per episode; false.
  bool ConnectFailed(const std::error_code& error);
  void Disconnect();
  bool PeerHungUp();
  std::string PortText() const;

  struct SOCKET_STATE;
  TCP_TIMING timing_;
  std::unique_ptr<SOCKET_STATE> state_;
  std::string host_;
  std::uint16_t port_ = 0;
  std::uint32_t peerAddress_ = 0;  // of the connection, host byte order
  std::uint16_t peerPort_ = 0;
  bool connectFailureReported_ = false;
};
