#include "server/socket_layer.h"

#include <exception>
#include <string>

#include "platform/debug_output.h"
#include "platform/thread_start.h"

CSocketLayer& CSocketLayer::Get() {
  static CSocketLayer layer;
  return layer;
}

CSocketLayer::CSocketLayer() : work_(asio::make_work_guard(context_)) {}

CSocketLayer::~CSocketLayer() {
  work_.reset();
  context_.stop();
  std::lock_guard lock(threadsLock_);
  for (auto& thread : threads_) thread.join();
  // Destroying the context then destroys every handler still queued, which releases the operation
  // records and with them the objects they keep alive.
}

bool CSocketLayer::EnsureRunning() {
  std::lock_guard lock(threadsLock_);
  if (!threads_.empty()) return true;
  for (unsigned i = 0; i < kWorkerThreads; ++i) {
    std::thread worker;
    const bool started = platform::StartThread(
        worker,
        [this] {
          // A callback that throws must not end the process; the worker goes on with the next completion.
          for (;;) {
            try {
              context_.run();
              return;
            } catch (const std::exception& error) {
              platform::DebugOutput(std::string("socket completion failed: ") + error.what() + "\n");
            } catch (...) {
              platform::DebugOutput("socket completion failed\n");
            }
          }
        },
        platform::WORDS{"a worker of the socket layer", "网络层的工作线程"});
    if (!started) break;
    threads_.push_back(std::move(worker));
  }
  return !threads_.empty();
}

bool CSocketLayer::IsRunning() const {
  std::lock_guard lock(threadsLock_);
  return !threads_.empty();
}

RESULT_PAIR InitSocketLayer() {
  CSocketLayer::Get();
  return SocketResult(socket_code::kOk);
}
