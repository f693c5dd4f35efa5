#pragma once
// What the socket layer and its users exchange: byte buffers, tasks, and the callbacks of a socket owner.
#include <cstdint>
#include <string>

#include "server/socket_ref.h"

class IBuffer : public IRef {
 public:
  virtual std::uint32_t Size() const = 0;
  virtual const std::uint8_t* Data() const = 0;
};

class ITask {
 public:
  virtual ~ITask() = default;
  virtual void Run() = 0;
};

class IAsyncIO : public IRef {
 public:
  virtual void OnConnect(int error, int detail) = 0;
  // Returns how many bytes from the start of the buffer were taken; the rest is carried into the next
  // receive buffer.
  virtual std::uint32_t OnRecv(IBuffer* buffer) = 0;
  virtual void OnSend(int error, int detail, IBuffer* buffer) = 0;
  virtual void OnClose() = 0;
};

class CVSocketIO;

class IAsyncSocket : public IAsyncIO {
 public:
  // A listener's new connection: the peer's dotted IPv4 address and port (host order). Setting
  // connection accepts it (the layer attaches the socket and starts receiving); leaving it empty
  // closes the accepted socket.
  virtual void OnAccept(const std::string& peerAddress, int peerPort, ref_ptr<CVSocketIO>& connection) = 0;
};
