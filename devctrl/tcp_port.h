#pragma once
// The default controller's TCP port ("TCP://192.168.1.20:4001"). It connects when first used (never at
// open: a matrix that takes no connection holds nobody until a switch needs it), again at the next send after
// a failure, sends in chunks of at most 4096 bytes and disconnects after any failed send. Every wait is
// bounded by its own allowance and by the operator action it serves (platform/device_action.h): a connect
// that fails or times out, or a write that times out, fails the rest of that action's sends to the link at
// once. A peer that hung up is noticed before the next send, however much it answered before, and that send
// reconnects; a send that finds a kept connection closed or reset goes once more on a new one. A peer that
// resets never raises SIGPIPE. An open connection holds one descriptor.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "devctrl/comm_base.h"
#include "platform/byte_link.h"
#include "platform/tcp_stream.h"

namespace platform {
class DeviceAction;
}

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
  // Takes host and port from the string; a connection to another peer is closed. Connects nothing: false.
  bool Open(const std::string& controlString) override;
  // Connects first when needed (never in offline debugging); false when that fails, when a chunk fails or
  // the send time passes (the connection is then closed), and at once when the link failed before in the
  // same operator action, or the action's time is used up or the stop asked for. A kept connection that the
  // write finds closed or reset is made again once, and the bytes sent on it.
  bool Send(std::span<const std::uint8_t> bytes) override;
  const std::string& GetAddress() const override { return host_; }
  std::string LinkName() const override;
  bool IsConnected() const { return stream_.IsOpen(); }

 protected:
  // Sends the front of chunk (at most kTcpChunkBytes) before the deadline; the count sent.
  virtual platform::LINK_RESULT SendChunk(std::span<const std::uint8_t> chunk,
                                          std::chrono::steady_clock::time_point deadline);

 private:
  // False when no connection was made; a failure not due to the action's end is told, and puts the link
  // down for the rest of the action.
  bool Connect(platform::DeviceAction& action);
  // Sends every byte within the send time: the count sent, or the failure (cutByAction: the action's time
  // ended the wait, not the link's allowance).
  platform::LINK_RESULT SendAll(std::span<const std::uint8_t> bytes, bool& cutByAction);
  void Disconnect() { stream_.Close(); }

  TCP_TIMING timing_;
  platform::TcpStream stream_;
  std::string host_;
  std::uint16_t port_ = 0;
  std::uint32_t peerAddress_ = 0;  // of the connection, host byte order
  std::uint16_t peerPort_ = 0;
  bool connectFailureReported_ = false;
};
