#pragma once
// The servers of the client protocol: the command server (requests and one reply each) and the
// notification server on the next port. A server owns its listening sockets and the set of its
// connections; a connection frames the bytes it receives into records.
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/result_pair.h"
#include "server/net_task.h"
#include "server/socket_io.h"

struct INNER_ONLINE_USER_RESOURCE;
class CRemoteClient;

// The connections of one server; shared with its listeners and connections, which outlive the server
// while their last operations complete.
class CClientSet {
 public:
  void Insert(CRemoteClient* client);
  // Takes the connection out of the set; empty when it is not there.
  ref_ptr<CRemoteClient> Take(CRemoteClient* client);
  // Takes every connection out.
  std::map<CRemoteClient*, ref_ptr<CRemoteClient>> TakeAll();
  std::size_t Size();

 private:
  std::shared_mutex lock_;
  std::map<CRemoteClient*, ref_ptr<CRemoteClient>> clients_;
};

class CNetServer {
 public:
  CNetServer();
  // Stops the server. A class that gives it a task handler stops it in its own destructor, before the
  // dispatcher the handler calls is gone.
  virtual ~CNetServer();
  CNetServer(const CNetServer&) = delete;
  CNetServer& operator=(const CNetServer&) = delete;

  // Listens on the dotted IPv4 address and port, writing "listen(cmd) ip=..." and the outcome to log.
  RESULT_PAIR Listen(const std::string& address, int port, std::ostream& log);
  // Closes the listeners and the connections and shuts the task handler's pool down.
  void Stop();
  // Takes a connection out of the set and releases it.
  void RemoveClient(CRemoteClient* client);

  // Requests are run only by a server with a task handler; without one, a server answers keep-alives.
  void SetTaskHandler(std::shared_ptr<CTaskHandler> handler);
  std::shared_ptr<CTaskHandler> TaskHandler();
  std::vector<int> ListeningPorts();
  std::size_t ClientCount() { return clients_->Size(); }

 protected:
  ref_ptr<CRemoteClient> TakeClient(CRemoteClient* client) { return clients_->Take(client); }

 private:
  std::shared_ptr<CClientSet> clients_;
  std::mutex lock_;  // guards the task handler and the listeners
  std::shared_ptr<CTaskHandler> taskHandler_;
  std::list<ref_ptr<CVSocketIO>> listeners_;
};

// A listening socket of a server.
class CServerListen final : public CVSocketIO {
 public:
  CServerListen(std::shared_ptr<CTaskHandler> handler, std::weak_ptr<CClientSet> clients);

  // Makes the connection object and enters it in its server's set.
  void OnAccept(const std::string& peerAddress, int peerPort, ref_ptr<CVSocketIO>& connection) override;
  void OnConnect(int, int) override {}
  std::uint32_t OnRecv(IBuffer*) override { return 0; }
  void OnSend(int, int, IBuffer*) override {}
  void OnClose() override {}

 private:
  std::shared_ptr<CTaskHandler> taskHandler_;
  std::weak_ptr<CClientSet> clients_;
};

// One accepted connection.
class CRemoteClient final : public CVSocketIO {
 public:
  CRemoteClient(const std::string& peerAddress, int peerPort, std::shared_ptr<CTaskHandler> handler,
                std::weak_ptr<CClientSet> clients);

  // The peer's address, ":" and its port.
  const std::string& PeerText() const { return peerText_; }
  // Guards the user.
  std::mutex& ClientLock() { return clientLock_; }
  // The logged-in user, empty until a login succeeds; read and set under ClientLock.
  std::shared_ptr<INNER_ONLINE_USER_RESOURCE>& User() { return user_; }

  // Takes the whole records at the start of the buffer: requests go to a task, keep-alives are answered
  // once per block. A record announcing an overlong payload ends the connection: nothing more is read, the
  // complete records before it are still answered, and then the connection closes.
  std::uint32_t OnRecv(IBuffer* buffer) override;
  // Leaves the server's set; with a task handler through the dispatcher, which reports the logout.
  void OnClose() override;
  void OnConnect(int, int) override {}
  void OnSend(int, int, IBuffer*) override {}
  void OnAccept(const std::string&, int, ref_ptr<CVSocketIO>&) override {}

  // The handler and the dispatcher behind it, for the requests of this connection.
  const std::shared_ptr<CTaskHandler>& Handler() const { return taskHandler_; }

 private:
  // The blocks of one connection run one after the other, on one worker at a time: its replies keep the
  // order of its requests, and a login is settled before its next request runs.
  void QueueRequests(IBuffer* buffer);
  void RunQueuedRequests();
  // Closes the connection once the queued requests are answered and the answers sent.
  void CloseAfterReplies();

  std::string peerText_;
  std::shared_ptr<CTaskHandler> taskHandler_;
  std::mutex queueLock_;  // guards the three members below
  std::deque<ref_ptr<IBuffer>> queued_;
  bool running_ = false;
  bool closeAfterReplies_ = false;
  std::weak_ptr<CClientSet> clients_;
  std::mutex clientLock_;
  std::shared_ptr<INNER_ONLINE_USER_RESOURCE> user_;
};
