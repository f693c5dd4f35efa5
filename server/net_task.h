#pragma once
// Running the requests of the command server: the dispatcher that answers them, the pool of worker threads
// that runs them, and the task that runs one received block.
#include <asio/thread_pool.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <sstream>
#include <string_view>

#include "server/socket_interfaces.h"

class CRemoteClient;

// Answers the requests of the command server's connections and hears of their end.
class IRequestDispatcher {
 public:
  // Appends the response document (UTF-8 XML) for one request to reply. payloadUnits is the request's
  // length in UTF-16 code units as it came in.
  virtual void Dispatch(CRemoteClient& client, std::int32_t commandId, std::string_view payload,
                        std::size_t payloadUnits, const std::shared_ptr<std::ostringstream>& reply) = 0;
  // A connection closed: it leaves the command server's set, and a logged-in user is reported gone.
  virtual void RemoveClient(CRemoteClient* client) = 0;

 protected:
  ~IRequestDispatcher() = default;
};

class CTaskHandler {
 public:
  CTaskHandler(IRequestDispatcher& dispatcher, std::size_t threads);
  ~CTaskHandler();
  CTaskHandler(const CTaskHandler&) = delete;
  CTaskHandler& operator=(const CTaskHandler&) = delete;

  // Runs the job on a worker of the pool; after Shutdown the job is dropped.
  void Post(std::function<void()> job);
  // Stops the pool: waits for running jobs, drops the waiting ones and forgets the dispatcher.
  void Shutdown();

  // Calls the dispatcher while it is known; false once the handler is shut down.
  template <typename Call>
  bool WithDispatcher(Call&& call) {
    std::shared_lock lock(lock_);
    if (!dispatcher_) return false;
    call(*dispatcher_);
    return true;
  }

 private:
  std::shared_mutex lock_;
  IRequestDispatcher* dispatcher_;
  std::unique_ptr<asio::thread_pool> pool_;
};

// The requests of one received block of a connection.
class CCmdTask final : public ITask {
 public:
  CCmdTask(CRemoteClient* client, IBuffer* buffer);
  // Answers each whole request of the block in order (keep-alives are answered on receipt).
  void Run() override;

 private:
  ref_ptr<CRemoteClient> client_;
  ref_ptr<IBuffer> buffer_;
};
