#pragma once
// The asynchronous TCP layer's process-wide part: one io_context whose worker threads run every
// completion. The threads start with the first socket that is opened, so a process that never listens
// or connects runs none.
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/result_pair.h"

namespace socket_code {
inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kNoContext = 2;
inline constexpr std::uint32_t kHandleClosed = 4;
// A connection carried more unconsumed bytes than a receive may hold, or queued more unsent bytes than
// a send queue may hold; the connection is closed.
inline constexpr std::uint32_t kLimitExceeded = 5;
}  // namespace socket_code

constexpr RESULT_PAIR SocketResult(std::uint32_t code) { return {code, result_module::kSocket}; }
inline RESULT_PAIR SocketSystemError(const std::error_code& error) {
  return {static_cast<std::uint32_t>(error.value()), result_module::kSocketSystem};
}

class CSocketLayer {
 public:
  static constexpr unsigned kWorkerThreads = 2;

  // The process-wide layer, built on first use. Objects that own sockets call it in their constructors,
  // so that the layer is built before them and destroyed after them.
  static CSocketLayer& Get();
  ~CSocketLayer();
  CSocketLayer(const CSocketLayer&) = delete;
  CSocketLayer& operator=(const CSocketLayer&) = delete;

  asio::io_context& Context() { return context_; }
  // Starts the worker threads once; false when the system gave none (which is reported).
  bool EnsureRunning();
  bool IsRunning() const;

 private:
  CSocketLayer();

  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  mutable std::mutex threadsLock_;
  std::vector<std::thread> threads_;
};

// Prepares the layer once for the process; {0, 0x60001}.
RESULT_PAIR InitSocketLayer();
