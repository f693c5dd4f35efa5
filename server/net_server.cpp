/*
 * Accepts client connections and runs their requests. Listen creates a CServerListen, whose
 * OnAccept puts a CRemoteClient into the client set shared with the server. OnRecv answers
 * keep-alives directly and queues buffers holding requests for a job on the task handler.
 * SetTaskHandler must come before Listen, because a listener copies the handler when built and
 * gives that copy to its clients; Stop gives the handler up, so listening again needs a new one.
 */
#include "server/net_server.h"

#include <charconv>
#include <system_error>

#include "platform/debug_output.h"
#include "server/net_buffers.h"
#include "server/net_frame.h"
#include "server/socket_layer.h"

// ---- CClientSet

void CClientSet::Insert(CRemoteClient* client) {
  std::unique_lock lock(lock_);
  clients_.emplace(client, ref_ptr<CRemoteClient>::Share(client));
}

// The set's reference leaves with the return value, so a client whose last reference it is gets
// destroyed after lock_ is released. An unknown client gives an empty reference, which makes a
// repeated removal harmless.
ref_ptr<CRemoteClient> CClientSet::Take(CRemoteClient* client) {
  std::unique_lock lock(lock_);
  auto found = clients_.find(client);
  if (found == clients_.end()) return {};
  ref_ptr<CRemoteClient> taken = std::move(found->second);
  clients_.erase(found);
  return taken;
}

std::map<CRemoteClient*, ref_ptr<CRemoteClient>> CClientSet::TakeAll() {
  std::unique_lock lock(lock_);
  return std::exchange(clients_, {});
}

std::size_t CClientSet::Size() {
  std::shared_lock lock(lock_);
  return clients_.size();
}

// ---- CNetServer

CNetServer::CNetServer() : clients_(std::make_shared<CClientSet>()) {
  // The socket layer must outlive every server.
  CSocketLayer::Get();
}

CNetServer::~CNetServer() { Stop(); }

RESULT_PAIR CNetServer::Listen(const std::string& address, int port, std::ostream& log) {
  log << "\nlisten(cmd) ip=" << address << ":" << std::to_string(port);
  ref_ptr<CServerListen> listener;
  RESULT_PAIR result;
  // The first socket of the program makes the sockets' event queue, which takes descriptors.
  try {
    // On failure the listener never reaches listeners_, and its reference is dropped on return.
    listener = MakeRef<CServerListen>(TaskHandler(), clients_);
    result = listener->Context()->Listen(listener.get(), port, address.c_str());
  } catch (const std::system_error& error) {
    result = SocketSystemError(error.code());
  }
  if (result.Failed()) {
    char digits[17];
    // to_chars writes no terminator, so the text is cut at the end it returns.
    auto end = std::to_chars(digits, digits + sizeof digits, result.Value(), 16).ptr;
    log << " failed. error code=0x" << std::string(digits, end);
    return result;
  }
  log << " success.";
  std::lock_guard lock(lock_);
  listeners_.push_back(std::move(listener));
  return result;
}

// Takes the listeners and the handler out under the lock, then closes them without it, so
// callbacks can still use the server. Listeners go before clients because an open one would keep
// adding to the set; the handler shuts down last. A second call finds these already gone.
void CNetServer::Stop() {
  std::list<ref_ptr<CVSocketIO>> listeners;
  std::shared_ptr<CTaskHandler> handler;
  {
    std::lock_guard lock(lock_);
    listeners.swap(listeners_);
    handler = std::move(taskHandler_);
  }
  for (auto& listener : listeners) listener->Context()->CloseHandle();
  for (auto& [client, held] : clients_->TakeAll()) held->Context()->CloseHandle();
  if (handler) handler->Shutdown();
}

void CNetServer::RemoveClient(CRemoteClient* client) { clients_->Take(client); }

void CNetServer::SetTaskHandler(std::shared_ptr<CTaskHandler> handler) {
  std::lock_guard lock(lock_);
  taskHandler_ = std::move(handler);
}

std::shared_ptr<CTaskHandler> CNetServer::TaskHandler() {
  std::lock_guard lock(lock_);
  return taskHandler_;
}

std::vector<int> CNetServer::ListeningPorts() {
  std::lock_guard lock(lock_);
  std::vector<int> ports;
  for (auto& listener : listeners_) ports.push_back(listener->Context()->GetLocalPort());
  return ports;
}

// ---- CServerListen

CServerListen::CServerListen(std::shared_ptr<CTaskHandler> handler, std::weak_ptr<CClientSet> clients)
    : taskHandler_(std::move(handler)), clients_(std::move(clients)) {}

void CServerListen::OnAccept(const std::string& peerAddress, int peerPort, ref_ptr<CVSocketIO>& connection) {
  auto clients = clients_.lock();
  if (!clients) return;  // the server is gone
  auto client = MakeRef<CRemoteClient>(peerAddress, peerPort, taskHandler_, clients_);
  // Registered before it is handed back, so OnClose can find it in the set.
  clients->Insert(client.get());
  connection = std::move(client);
}

// ---- CRemoteClient

CRemoteClient::CRemoteClient(const std::string& peerAddress, int peerPort, std::shared_ptr<CTaskHandler> handler,
                             std::weak_ptr<CClientSet> clients)
    : peerText_(peerAddress + ":" + std::to_string(peerPort)),
      taskHandler_(std::move(handler)),
      clients_(std::move(clients)) {}

// Returns the size of the whole records, leaving out an unfinished one at the end. Several
// keep-alives in one buffer get a single answer.
std::uint32_t CRemoteClient::OnRecv(IBuffer* buffer) {
  FRAME_WALK walk = WalkRecords({buffer->Data(), buffer->Size()});
  if (walk.oversized) {
    // Nothing of such a record is buffered: the connection ends after what came before it is answered.
    platform::DebugOutput("closing connection " + peerText_ + ": record longer than allowed\n");
    Context()->StopReceiving();
  }
  if (walk.request && taskHandler_) QueueRequests(buffer);
  if (walk.keepAlive) Context()->Send(&CHeartBuffer::Instance());
  // Must follow QueueRequests: running_ then shows the pending job, and the close waits for its
  // replies.
  if (walk.oversized) CloseAfterReplies();
  return static_cast<std::uint32_t>(walk.consumed);
}

void CRemoteClient::CloseAfterReplies() {
  {
    std::lock_guard lock(queueLock_);
    // Set under the lock that also guards running_, so either the worker sees the flag when it
    // finishes or this call sees it idle and closes.
    closeAfterReplies_ = true;
    if (running_) return;  // the worker closes it when the queue is done
  }
  Context()->CloseAfterSends();
}

void CRemoteClient::QueueRequests(IBuffer* buffer) {
  {
    std::lock_guard lock(queueLock_);
    queued_.push_back(ref_ptr<IBuffer>::Share(buffer));
    // One job at a time serves a connection, which keeps its buffers in order of arrival.
    if (running_) return;
    running_ = true;
  }
  // The job holds the connection; the queue holds only buffers, so nothing keeps itself alive.
  taskHandler_->Post([self = ref_ptr<CRemoteClient>::Share(this)] { self->RunQueuedRequests(); });
}

void CRemoteClient::RunQueuedRequests() {
  for (;;) {
    ref_ptr<IBuffer> buffer;
    {
      std::unique_lock lock(queueLock_);
      // The empty test and the reset of running_ share one lock; otherwise a buffer queued between
      // them would find running_ true and wait without a job.
      if (queued_.empty()) {
        running_ = false;
        const bool close = closeAfterReplies_;
        lock.unlock();
        if (close) Context()->CloseAfterSends();  // the replies are queued for sending by now
        return;
      }
      buffer = std::move(queued_.front());
      queued_.pop_front();
    }
    // Runs without queueLock_, so OnRecv can queue more meanwhile.
    CCmdTask(this, buffer.get()).Run();
  }
}

void CRemoteClient::OnClose() {
  auto self = ref_ptr<CRemoteClient>::Share(this);  // the set may hold the last reference
  // When WithDispatcher returns true, removal was left to the dispatcher's RemoveClient; otherwise
  // the client leaves the set directly below.
  if (taskHandler_ && taskHandler_->WithDispatcher([this](IRequestDispatcher& d) { d.RemoveClient(this); })) return;
  if (auto clients = clients_.lock()) clients->Take(this);
}
