#pragma once
// The default controller's UDP port ("UDP://192.168.1.20:4001"): one datagram per send.
#include <memory>
#include <span>
#include <string>

#include "devctrl/comm_base.h"

class CUDP : public CCommBase {
 public:
  CUDP();
  ~CUDP() override;
  // Closes a held socket, opens a new one and takes the peer from the string. True.
  bool Open(const std::string& controlString) override;
  // One datagram to the peer; true when every byte went in it.
  bool Send(std::span<const std::uint8_t> bytes) override;
  const std::string& GetAddress() const override { return host_; }

 private:
  struct SOCKET_STATE;
  std::unique_ptr<SOCKET_STATE> state_;
  std::string host_;
  std::string portText_;  // "UDP://address:port"
};
