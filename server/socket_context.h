#pragma once
// The I/O state of one socket: the handle, the send queue, the receive chain with its carried-over bytes,
// and the records of the operations in flight.
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/result_pair.h"
#include "server/socket_interfaces.h"

// A receive buffer: the unconsumed tail of the previous receive followed by the bytes read into it.
class CIOBuffer final : public TRefCounted<IBuffer> {
 public:
  // Throws std::bad_alloc when the memory cannot be had.
  explicit CIOBuffer(std::uint32_t capacity);

  std::uint32_t Size() const override { return used; }
  const std::uint8_t* Data() const override { return data_.get(); }
  std::uint8_t* WritableData() { return data_.get(); }
  std::uint32_t Capacity() const { return capacity_; }

  std::uint32_t used = 0;      // bytes filled
  std::uint32_t consumed = 0;  // bytes the owner has taken

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::uint32_t capacity_;
};

class CIOContext;

enum IO_KIND : int { IO_ACCEPT = 1, IO_SEND = 2, IO_RECEIVE = 3, IO_CONNECT = 4 };

// One operation in flight; it keeps its owner, its context and its buffer alive until it is freed.
struct IO_OPERATION {
  IO_OPERATION(IO_KIND k, IAsyncIO* ownerObject, CIOContext* contextObject);
  virtual ~IO_OPERATION() = default;

  ref_ptr<IAsyncIO> owner;
  ref_ptr<CIOContext> context;
  IO_KIND kind;
  ref_ptr<IBuffer> buffer;
  std::uint32_t bytesDone = 0;  // progress of a send
  unsigned failures = 0;        // consecutive failures of a reposted accept or a retried connect
  std::unique_ptr<asio::steady_timer> retryTimer;
};

struct ACCEPT_OPERATION : IO_OPERATION {
  ACCEPT_OPERATION(IAsyncIO* ownerObject, CIOContext* contextObject, asio::io_context& io);
  asio::ip::tcp::socket accepted;
  asio::ip::tcp::endpoint peer;
};

struct CONNECT_OPERATION : IO_OPERATION {
  CONNECT_OPERATION(IAsyncIO* ownerObject, CIOContext* contextObject, asio::ip::tcp::endpoint to);
  asio::ip::tcp::endpoint peer;
};

class CIOContext : public IRef {
 public:
  // Most bytes a connection may leave unconsumed before its receive is refused, and most bytes that may
  // wait in its send queue (a peer that does not read); either closes the connection.
  static constexpr std::uint32_t kMaxReceiveTail = 32u << 20;
  static constexpr std::size_t kDefaultSendQueueLimit = 64u << 20;

  // Starts sending the buffer, or queues it behind the send in flight (one send at a time per context).
  RESULT_PAIR Send(IBuffer* buffer);
  // Dotted text of the local IPv4 address, read once; empty when it cannot be read.
  std::string GetLocalAddress();

  // Closes the handle under the handle lock; every later operation gives {4, 0x60001}.
  virtual RESULT_PAIR CloseHandle() = 0;
  virtual bool HasHandle() = 0;

  void SetOwner(IAsyncIO* owner) { owner_.store(owner); }
  IAsyncIO* Owner() const { return owner_.load(); }
  // Calls the owner's OnClose, the first time only: a connection is reported closed once, however many
  // of its operations fail.
  void NotifyClose();
  void SetSendQueueLimit(std::size_t bytes);
  // Reads nothing more: the receive in progress is the last one handed to the owner.
  void StopReceiving() { receiveStopped_ = true; }
  bool ReceivingStopped() const { return receiveStopped_; }
  // Closes the connection once everything sent so far has gone out (at once when nothing waits), and
  // reports it closed.
  void CloseAfterSends();

  // Completion of the send record.
  void OnSendDone(std::unique_ptr<IO_OPERATION> record, const std::error_code& error, std::size_t bytes);

 protected:
  // Writes the part of the record's buffer not yet sent; on success the record travels with the write.
  virtual RESULT_PAIR Write(std::unique_ptr<IO_OPERATION>& record) = 0;
  virtual std::string ReadLocalAddress() = 0;

 protected:
  // Closes the handle, drops what waits to be sent and reports the connection closed.
  void FailConnection();

 private:
  RESULT_PAIR StartSend(IBuffer* buffer);
  void DropSendQueue();

  std::mutex queueLock_;  // guards the send queue and the local address text
  std::deque<ref_ptr<IBuffer>> sendQueue_;
  std::size_t queuedBytes_ = 0;
  std::size_t sendQueueLimit_ = kDefaultSendQueueLimit;
  bool sending_ = false;
  bool closeAfterSends_ = false;
  std::string localAddress_;
  std::atomic<IAsyncIO*> owner_{nullptr};  // not counted
  std::atomic<bool> closeNotified_{false};
  std::atomic<bool> receiveStopped_{false};
};

class CSocketContext final : public TRefCounted<CIOContext> {
 public:
  CSocketContext();

  // Listens on the address (dotted IPv4 text; null for every local address) and port with ten accepts
  // posted; the owner's OnAccept decides about each connection.
  RESULT_PAIR Listen(IAsyncSocket* owner, int port, const char* address);
  // Connects to the peer; refused and timed-out attempts are retried with a growing pause until they
  // succeed or the handle is closed.
  RESULT_PAIR Connect(IAsyncIO* owner, const std::string& address, int port);
  // Attaches a connected socket, closing the one held before.
  void SetHandle(asio::ip::tcp::socket socket);

  RESULT_PAIR CloseHandle() override;
  bool HasHandle() override;
  // Port the socket is bound to locally, 0 when none.
  int GetLocalPort();

  // Reads into the free part of the record's receive buffer.
  RESULT_PAIR Read(std::unique_ptr<IO_OPERATION>& record);

 protected:
  RESULT_PAIR Write(std::unique_ptr<IO_OPERATION>& record) override;
  std::string ReadLocalAddress() override;

 private:
  RESULT_PAIR PostAccept(std::unique_ptr<ACCEPT_OPERATION>& record);
  void OnAcceptDone(std::unique_ptr<ACCEPT_OPERATION> record, const std::error_code& error);
  void RepostAccept(std::unique_ptr<ACCEPT_OPERATION> record);
  RESULT_PAIR PostConnect(std::unique_ptr<CONNECT_OPERATION>& record);
  void OnConnectDone(std::unique_ptr<CONNECT_OPERATION> record, const std::error_code& error);
  void OnReceiveDone(std::unique_ptr<IO_OPERATION> record, const std::error_code& error, std::size_t bytes);
  template <typename Record, typename Then>
  void RetryLater(std::unique_ptr<Record> record, Then then);

  asio::io_context& io_;
  std::mutex handleLock_;  // guards every use of the socket and the acceptor
  asio::ip::tcp::socket socket_;
  asio::ip::tcp::acceptor acceptor_;
  bool closed_ = false;
};

// Starts the next receive of a connection. When the owner took nothing of the previous buffer and it has
// room for 4096 more bytes, they are read into it behind what it holds. Otherwise a new buffer holds the
// unconsumed tail of the previous one (none for the first receive) with room for at least 4096 new bytes,
// and for as many as the tail holds when it is longer. A long record so costs linear copying however it
// is split.
RESULT_PAIR StartReceive(CSocketContext* context, CIOBuffer* previous);
