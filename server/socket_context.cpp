/*
 * Runs the asynchronous traffic of one TCP socket as chains of operations: each completion handler
 * starts the next send, receive or accept. A heap record moves into the handler of its operation
 * and comes back with the result, so it has one holder at a time. The queue lock guards the send
 * state and the handle lock the socket and acceptor; neither is recursive, so owner callbacks and
 * closing run with both released. Errors on an established connection close the handle, empty the
 * queue and report the close once.
 */
#include "server/socket_context.h"

#include <algorithm>
#include <asio/ip/address_v4.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "platform/debug_output.h"
#include "server/socket_io.h"
#include "server/socket_layer.h"

namespace {
using asio::ip::tcp;

constexpr std::uint32_t kReceiveChunk = 4096;

// The socket layer has no thread to complete operations on.
RESULT_PAIR NoWorkers() { return SocketSystemError(std::make_error_code(std::errc::resource_unavailable_try_again)); }
constexpr int kPostedAccepts = 10;

RESULT_PAIR Ok() { return SocketResult(socket_code::kOk); }
RESULT_PAIR Errno(int value) { return {static_cast<std::uint32_t>(value), result_module::kSocketSystem}; }

// Pause before retrying after a failure: 10 ms doubling to at most one second, so that a persistent
// error (no descriptors left, a peer that refuses) does not spin a worker.
std::chrono::milliseconds RetryDelay(unsigned failures) {
  // The cap keeps the shift small however long the failures last: 0 failures give 10 ms, 3 give 80
  // ms, 6 give 640 ms, and from 7 on 1280 ms is cut to 1000.
  unsigned shift = std::min(failures, 7u);
  return std::min(std::chrono::milliseconds(10 << shift), std::chrono::milliseconds(1000));
}

// The failure argument is written only when no endpoint is returned. The address must be numeric,
// as no name lookup takes place.
std::optional<tcp::endpoint> MakeEndpoint(const char* address, int port, RESULT_PAIR& failure) {
  if (port < 0 || port > 65535) {
    failure = Errno(EINVAL);
    return std::nullopt;
  }
  asio::ip::address_v4 host = asio::ip::address_v4::any();
  if (address) {
    std::error_code error;
    host = asio::ip::make_address_v4(address, error);
    if (error) {
      failure = Errno(EINVAL);
      return std::nullopt;
    }
  }
  return tcp::endpoint(host, static_cast<unsigned short>(port));
}

// Errors are ignored because shutdown fails on a socket that was never connected, and it must be
// closed all the same. For the context's own socket the caller holds the handle lock.
void CloseSocket(tcp::socket& socket) {
  std::error_code ignored;
  if (!socket.is_open()) return;
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}
}  // namespace

CIOBuffer::CIOBuffer(std::uint32_t capacity) : data_(new std::uint8_t[capacity]), capacity_(capacity) {}

IO_OPERATION::IO_OPERATION(IO_KIND k, IAsyncIO* ownerObject, CIOContext* contextObject)
    : owner(ref_ptr<IAsyncIO>::Share(ownerObject)), context(ref_ptr<CIOContext>::Share(contextObject)), kind(k) {}

ACCEPT_OPERATION::ACCEPT_OPERATION(IAsyncIO* ownerObject, CIOContext* contextObject, asio::io_context& io)
    : IO_OPERATION(IO_ACCEPT, ownerObject, contextObject), accepted(io) {}

CONNECT_OPERATION::CONNECT_OPERATION(IAsyncIO* ownerObject, CIOContext* contextObject, tcp::endpoint to)
    : IO_OPERATION(IO_CONNECT, ownerObject, contextObject), peer(to) {}

// ---- CIOContext: sending, local address, close notification

RESULT_PAIR CIOContext::Send(IBuffer* buffer) {
  if (!buffer) return Errno(EINVAL);
  bool overflow = false;
  {
    // The sending flag, tested and set under this lock, picks one caller to start a write; the
    // others queue behind it, so buffers never interleave on the wire.
    std::lock_guard lock(queueLock_);
    if (sending_) {
      // Only waiting bytes count, not the buffer in flight. With a limit of 64 MiB and 60 MiB
      // queued, a 5 MiB buffer overflows, while with no send in flight a buffer of any size is
      // started.
      if (queuedBytes_ + buffer->Size() > sendQueueLimit_) {
        overflow = true;
      } else {
        sendQueue_.push_back(ref_ptr<IBuffer>::Share(buffer));
        queuedBytes_ += buffer->Size();
        return Ok();
      }
    } else {
      sending_ = true;
    }
  }
  if (overflow) {
    // The peer does not read what it asked for; dropping the connection bounds what it can make us hold.
    CloseHandle();
    DropSendQueue();
    return SocketResult(socket_code::kLimitExceeded);
  }
  RESULT_PAIR started = StartSend(buffer);
  // Clears the sending flag too; otherwise later buffers would queue behind a send that never
  // completes.
  if (started.Failed()) DropSendQueue();
  return started;
}

RESULT_PAIR CIOContext::StartSend(IBuffer* buffer) {
  auto record = std::make_unique<IO_OPERATION>(IO_SEND, Owner(), this);
  record->buffer = ref_ptr<IBuffer>::Share(buffer);
  return Write(record);
}

void CIOContext::DropSendQueue() {
  // Declared before the lock, so the buffers are released after the lock is given up.
  std::deque<ref_ptr<IBuffer>> dropped;
  std::lock_guard lock(queueLock_);
  dropped.swap(sendQueue_);
  queuedBytes_ = 0;
  sending_ = false;
}

// The handle is closed first so that no new operation can start, and the owner is told last, when
// the connection is already down. Repeated calls do no harm, as the owner hears of it once.
void CIOContext::FailConnection() {
  CloseHandle();
  DropSendQueue();
  NotifyClose();
}

void CIOContext::OnSendDone(std::unique_ptr<IO_OPERATION> record, const std::error_code& error, std::size_t bytes) {
  if (error || bytes == 0) {
    FailConnection();
    return;
  }
  record->bytesDone += static_cast<std::uint32_t>(bytes);
  // A write may take only part of the buffer: if 4096 of 10000 bytes went out, the same record is
  // written again from offset 4096. The sending flag stays set meanwhile, which keeps the order.
  if (record->bytesDone < record->buffer->Size()) {
    if (Write(record).Failed()) FailConnection();
    return;
  }
  // Called without the queue lock, so the owner may call Send from here; that buffer is queued, as
  // the sending flag is still set.
  if (record->owner) record->owner->OnSend(0, 0, record->buffer.get());
  {
    std::unique_lock lock(queueLock_);
    if (sendQueue_.empty()) {
      // Cleared under the same lock as the emptiness test, so no buffer can be queued in between
      // with nobody left to send it.
      sending_ = false;
      const bool close = closeAfterSends_;
      lock.unlock();
      if (close) FailConnection();  // everything asked for has gone out
      return;
    }
    record->buffer = std::move(sendQueue_.front());
    sendQueue_.pop_front();
    // The buffer moves from waiting to in flight and no longer counts against the limit.
    queuedBytes_ -= record->buffer->Size();
  }
  record->bytesDone = 0;
  if (Write(record).Failed()) FailConnection();
}

std::string CIOContext::GetLocalAddress() {
  {
    std::lock_guard lock(queueLock_);
    if (!localAddress_.empty()) return localAddress_;
  }
  // Read without the queue lock, because the read takes the handle lock. If two threads get here
  // together, the first text stored wins; an empty result is tried again on the next call.
  std::string address = ReadLocalAddress();
  std::lock_guard lock(queueLock_);
  if (localAddress_.empty()) localAddress_ = address;
  return localAddress_;
}

void CIOContext::NotifyClose() {
  if (closeNotified_.exchange(true)) return;
  if (IAsyncIO* owner = Owner()) owner->OnClose();
}

void CIOContext::CloseAfterSends() {
  bool now = false;
  {
    // Setting the flag and reading the sending state under one lock leaves no gap: either no send
    // is active and the close happens here, or the last completion sees the flag.
    std::lock_guard lock(queueLock_);
    closeAfterSends_ = true;
    now = !sending_;
  }
  if (now) FailConnection();
}

void CIOContext::SetSendQueueLimit(std::size_t bytes) {
  std::lock_guard lock(queueLock_);
  sendQueueLimit_ = bytes;
}

// ---- CSocketContext

CSocketContext::CSocketContext()
    : io_(CSocketLayer::Get().Context()), socket_(io_), acceptor_(io_) {}

RESULT_PAIR CSocketContext::CloseHandle() {
  std::lock_guard lock(handleLock_);
  // Records a deliberate close. The socket alone cannot tell, as it is also closed between two
  // connection attempts.
  closed_ = true;
  CloseSocket(socket_);
  std::error_code ignored;
  if (acceptor_.is_open()) acceptor_.close(ignored);
  return Ok();
}

bool CSocketContext::HasHandle() {
  std::lock_guard lock(handleLock_);
  return socket_.is_open() || acceptor_.is_open();
}

void CSocketContext::SetHandle(tcp::socket socket) {
  std::lock_guard lock(handleLock_);
  CloseSocket(socket_);
  socket_ = std::move(socket);
  closed_ = false;
}

int CSocketContext::GetLocalPort() {
  std::lock_guard lock(handleLock_);
  std::error_code error;
  tcp::endpoint local = acceptor_.is_open() ? acceptor_.local_endpoint(error) : socket_.local_endpoint(error);
  return error ? 0 : local.port();
}

std::string CSocketContext::ReadLocalAddress() {
  std::lock_guard lock(handleLock_);
  std::error_code error;
  tcp::endpoint local = socket_.local_endpoint(error);
  if (error || !local.address().is_v4()) return {};
  return local.address().to_v4().to_string();
}

// The record is passed by reference so that on failure it stays with the caller. asio does not run
// the handler inside the initiating call, so holding the handle lock here cannot deadlock with it.
RESULT_PAIR CSocketContext::Write(std::unique_ptr<IO_OPERATION>& record) {
  std::lock_guard lock(handleLock_);
  if (!socket_.is_open()) return SocketResult(socket_code::kHandleClosed);
  IBuffer* buffer = record->buffer.get();
  auto chunk = asio::buffer(buffer->Data() + record->bytesDone, buffer->Size() - record->bytesDone);
  // The context stays alive through the record's reference.
  socket_.async_write_some(chunk, [this, op = std::move(record)](const std::error_code& error,
                                                                 std::size_t bytes) mutable {
    OnSendDone(std::move(op), error, bytes);
  });
  return Ok();
}

RESULT_PAIR CSocketContext::Read(std::unique_ptr<IO_OPERATION>& record) {
  std::lock_guard lock(handleLock_);
  if (!socket_.is_open()) return SocketResult(socket_code::kHandleClosed);
  // The cast relies on StartReceive, which puts a CIOBuffer into every receive record.
  auto* buffer = static_cast<CIOBuffer*>(record->buffer.get());
  auto room = asio::buffer(buffer->WritableData() + buffer->used, buffer->Capacity() - buffer->used);
  socket_.async_read_some(room, [this, op = std::move(record)](const std::error_code& error,
                                                              std::size_t bytes) mutable {
    OnReceiveDone(std::move(op), error, bytes);
  });
  return Ok();
}

void CSocketContext::OnReceiveDone(std::unique_ptr<IO_OPERATION> record, const std::error_code& error,
                                   std::size_t bytes) {
  if (error || bytes == 0) {
    FailConnection();
    return;
  }
  auto* buffer = static_cast<CIOBuffer*>(record->buffer.get());
  buffer->used += static_cast<std::uint32_t>(bytes);
  if (record->owner) {
    std::uint32_t taken = record->owner->OnRecv(buffer);
    // The owner's count is limited to what the buffer holds: with 100 bytes used, an answer of 120
    // counts as 100.
    buffer->consumed += std::min(taken, buffer->used - buffer->consumed);
  }
  // The record is freed with no read pending, and the handle stays open for sends.
  if (ReceivingStopped()) return;
  if (StartReceive(this, buffer).Failed()) FailConnection();
}

RESULT_PAIR StartReceive(CSocketContext* context, CIOBuffer* previous) {
  if (!context) return SocketResult(socket_code::kNoContext);
  std::uint32_t remaining = previous ? previous->used - previous->consumed : 0;
  if (remaining > CIOContext::kMaxReceiveTail) return SocketResult(socket_code::kLimitExceeded);
  auto record = std::make_unique<IO_OPERATION>(IO_RECEIVE, context->Owner(), context);
  // Reuse needs a consumed count of 0, because the owner always reads from the start of the
  // buffer.
  if (previous && previous->consumed == 0 && previous->Capacity() - previous->used >= kReceiveChunk) {
    // Nothing was taken: the next bytes go on behind the tail, which stays where it is, so that a record
    // arriving in many small pieces is not copied again on every receive.
    record->buffer = ref_ptr<IBuffer>::Share(previous);
    return context->Read(record);
  }
  try {
    // A tail of 1000 bytes gets 5096 bytes, one of 10000 gets 20000. The tail limit of 32 MiB
    // keeps the sum far inside 32 bits.
    auto buffer = MakeRef<CIOBuffer>(remaining + std::max(kReceiveChunk, remaining));
    if (remaining) std::memcpy(buffer->WritableData(), previous->Data() + previous->consumed, remaining);
    buffer->used = remaining;
    record->buffer = std::move(buffer);
  } catch (const std::bad_alloc&) {
    return Errno(ENOMEM);
  }
  return context->Read(record);
}

// The record owns the timer and the timer's handler owns the record, so both live until the wait
// ends. The wait's error is ignored; the follow-up checks for itself whether the handle is still
// open.
template <typename Record, typename Then>
void CSocketContext::RetryLater(std::unique_ptr<Record> record, Then then) {
  auto delay = RetryDelay(record->failures++);
  auto timer = std::make_unique<asio::steady_timer>(io_, delay);
  asio::steady_timer& waiting = *timer;
  record->retryTimer = std::move(timer);
  waiting.async_wait([op = std::move(record), then](const std::error_code&) mutable { then(std::move(op)); });
}

// ---- listening

RESULT_PAIR CSocketContext::Listen(IAsyncSocket* owner, int port, const char* address) {
  RESULT_PAIR failure;
  auto endpoint = MakeEndpoint(address, port, failure);
  if (!endpoint) return failure;
  // Set up in a local acceptor, so a failure up to here leaves the handles already held untouched.
  tcp::acceptor acceptor(io_);
  std::error_code error;
  acceptor.open(tcp::v4(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(*endpoint, error);
  if (!error) acceptor.listen(tcp::acceptor::max_listen_connections, error);
  if (error) return SocketSystemError(error);
  if (!CSocketLayer::Get().EnsureRunning()) return NoWorkers();
  SetOwner(owner);
  {
    std::lock_guard lock(handleLock_);
    CloseSocket(socket_);
    if (acceptor_.is_open()) acceptor_.close(error);
    acceptor_ = std::move(acceptor);
    closed_ = false;
  }
  int posted = 0;
  RESULT_PAIR last = Ok();
  for (int i = 0; i < kPostedAccepts; ++i) {
    auto record = std::make_unique<ACCEPT_OPERATION>(owner, this, io_);
    RESULT_PAIR result = PostAccept(record);
    if (result.Succeeded()) {
      ++posted;
    } else {
      last = result;
    }
  }
  // One posted accept is enough to listen; only when none could be posted does the call fail, with
  // the last error.
  if (posted == 0) {
    CloseHandle();
    return last;
  }
  return Ok();
}

RESULT_PAIR CSocketContext::PostAccept(std::unique_ptr<ACCEPT_OPERATION>& record) {
  std::lock_guard lock(handleLock_);
  if (!acceptor_.is_open()) return SocketResult(socket_code::kHandleClosed);
  // A fresh socket each time, as the previous one was handed to a connection or closed.
  record->accepted = tcp::socket(io_);
  tcp::socket& accepted = record->accepted;
  tcp::endpoint& peer = record->peer;
  acceptor_.async_accept(accepted, peer, [this, op = std::move(record)](const std::error_code& error) mutable {
    OnAcceptDone(std::move(op), error);
  });
  return Ok();
}

void CSocketContext::RepostAccept(std::unique_ptr<ACCEPT_OPERATION> record) {
  PostAccept(record);  // a record that cannot be posted (the listener closed) is freed here
}

void CSocketContext::OnAcceptDone(std::unique_ptr<ACCEPT_OPERATION> record, const std::error_code& error) {
  // A closed listener ends this accept's chain: the record is freed, not posted again.
  if (error == asio::error::operation_aborted || !HasHandle()) {
    CloseSocket(record->accepted);
    return;
  }
  if (error) {
    CloseSocket(record->accepted);
    RetryLater(std::move(record), [this](std::unique_ptr<ACCEPT_OPERATION> op) { RepostAccept(std::move(op)); });
    return;
  }
  record->failures = 0;
  ref_ptr<CVSocketIO> connection;
  auto* owner = static_cast<IAsyncSocket*>(record->owner.get());
  std::string peerAddress = record->peer.address().is_v4() ? record->peer.address().to_v4().to_string() : "";
  if (owner) owner->OnAccept(peerAddress, record->peer.port(), connection);
  if (connection) {
    // The socket goes to the connection's own context, and this listener's context keeps only the
    // acceptor.
    AttachAcceptedSocket(connection.get(), std::move(record->accepted));
  } else {
    CloseSocket(record->accepted);
  }
  RepostAccept(std::move(record));
}

// ---- connecting

RESULT_PAIR CSocketContext::Connect(IAsyncIO* owner, const std::string& address, int port) {
  RESULT_PAIR failure;
  auto endpoint = MakeEndpoint(address.c_str(), port, failure);
  if (!endpoint) return failure;
  if (!CSocketLayer::Get().EnsureRunning()) return NoWorkers();
  SetOwner(owner);
  auto record = std::make_unique<CONNECT_OPERATION>(owner, this, *endpoint);
  return PostConnect(record);
}

RESULT_PAIR CSocketContext::PostConnect(std::unique_ptr<CONNECT_OPERATION>& record) {
  std::lock_guard lock(handleLock_);
  // Connect does not clear this flag, so a context closed earlier refuses until Listen or
  // SetHandle reopens it.
  if (closed_) return SocketResult(socket_code::kHandleClosed);
  std::error_code error;
  if (!socket_.is_open()) socket_.open(tcp::v4(), error);
  if (error) return SocketSystemError(error);
  tcp::endpoint peer = record->peer;
  socket_.async_connect(peer, [this, op = std::move(record)](const std::error_code& result) mutable {
    OnConnectDone(std::move(op), result);
  });
  return Ok();
}

void CSocketContext::OnConnectDone(std::unique_ptr<CONNECT_OPERATION> record, const std::error_code& error) {
  if (!error || error == asio::error::already_connected) {
    if (!HasHandle()) return;
    // Reported before the first receive starts, so the owner gets OnConnect ahead of any data.
    if (record->owner) record->owner->OnConnect(0, 0);
    if (StartReceive(this, nullptr).Failed()) NotifyClose();
    return;
  }
  if (error == asio::error::connection_refused || error == asio::error::timed_out) {
    {
      std::lock_guard lock(handleLock_);
      if (closed_) return;
      CloseSocket(socket_);  // a failed socket is not connected again; the retry opens a new one
    }
    RetryLater(std::move(record), [this](std::unique_ptr<CONNECT_OPERATION> op) { PostConnect(op); });
    return;
  }
  NotifyClose();
}
