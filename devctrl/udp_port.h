#pragma once
// The default controller's UDP port ("UDP://192.168.1.20:4001"): one datagram per send.
#include <cstdint>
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
  // One datagram to the peer; true when every byte went in it. A socket that could not be opened is opened
  // again first; when that fails too, the send fails with the reason.
  bool Send(std::span<const std::uint8_t> bytes) override;
  const std::string& GetAddress() const override { return host_; }

 private:
  bool OpenSocket();

  struct SOCKET_STATE;
  std::unique_ptr<SOCKET_STATE> state_;
  std::uint32_t peerAddress_ = 0;  // host byte order
  std::uint16_t peerPort_ = 0;
  std::string host_;
  std::string portText_;     // "UDP://address:port"
  std::string openFailure_;  // why the socket could not be opened

};
