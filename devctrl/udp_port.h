#pragma once
// The default controller's UDP port ("UDP://192.168.1.20:4001"): one datagram per send. The datagrams of all
// UDP ports go out through one socket of the process, made when first needed: a port holds only its peer.
#include <cstdint>
#include <span>
#include <string>

#include "devctrl/comm_base.h"

class CUDP : public CCommBase {
 public:
  CUDP();
  ~CUDP() override;
  // Takes the peer from the string. True.
  bool Open(const std::string& controlString) override;
  // One datagram to the peer; true when every byte went in it. A socket that cannot be made (no descriptor
  // left) fails the send with the reason.
  using CCommBase::Send;
  bool Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) override;
  const std::string& GetAddress() const override { return host_; }
  std::string LinkName() const override { return portText_; }

 private:
  std::uint32_t peerAddress_ = 0;  // host byte order
  std::uint16_t peerPort_ = 0;
  std::string host_;
  std::string portText_;  // "UDP://address:port"
};
