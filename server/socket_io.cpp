/*
 * Counts the references to a connection object, which deletes itself at zero, and ties the open
 * socket to the object's lifetime.
 */
#include "server/socket_io.h"

CVSocketIO::CVSocketIO() : context_(MakeRef<CSocketContext>()) { context_->SetOwner(this); }

CVSocketIO::~CVSocketIO() {
  context_->CloseHandle();
  // The context's owner pointer is not counted, so it is cleared before this object is gone.
  context_->SetOwner(nullptr);
}

std::int32_t CVSocketIO::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

std::int32_t CVSocketIO::Release() {
  std::int32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

void AttachAcceptedSocket(CVSocketIO* connection, asio::ip::tcp::socket socket) {
  CSocketContext* context = connection->Context();
  context->SetHandle(std::move(socket));
  connection->OnConnect(0, 0);
  if (StartReceive(context, nullptr).Failed()) context->NotifyClose();
}
