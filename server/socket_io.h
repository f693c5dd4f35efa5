#pragma once
// Base of every socket object: the owner of one socket context, whose callbacks the context calls.
#include <atomic>
#include <cstdint>

#include "server/socket_context.h"
#include "server/socket_interfaces.h"

class CVSocketIO : public IAsyncSocket {
 public:
  CVSocketIO();
  CVSocketIO(const CVSocketIO&) = delete;
  CVSocketIO& operator=(const CVSocketIO&) = delete;

  std::int32_t AddRef() override;
  std::int32_t Release() override;
  CSocketContext* Context() const { return context_.get(); }

 protected:
  // Closes the handle and releases the context.
  ~CVSocketIO() override;

 private:
  std::atomic<std::int32_t> refs_{1};
  ref_ptr<CSocketContext> context_;
};

// Gives an accepted socket to the connection object a listener's OnAccept returned: attaches it, reports
// the connection and starts receiving; a receive that cannot start reports the connection closed.
void AttachAcceptedSocket(CVSocketIO* connection, asio::ip::tcp::socket socket);
