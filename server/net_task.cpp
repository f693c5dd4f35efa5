/*
 * Runs client requests on a pool of worker threads. CTaskHandler owns the pool and the pointer to
 * the dispatcher; CCmdTask walks one received block and, for each request, decodes the payload,
 * lets the dispatcher fill the reply and sends it on the connection. The dispatcher is reached
 * through WithDispatcher, which calls nothing once Shutdown has cleared the pointer.
 */
#include "server/net_task.h"

#include <asio/post.hpp>

#include "server/net_buffers.h"
#include "server/net_frame.h"
#include "server/net_server.h"
#include "platform/debug_output.h"
#include "platform/text.h"

CTaskHandler::CTaskHandler(IRequestDispatcher& dispatcher, std::size_t threads)
    : dispatcher_(&dispatcher), pool_(std::make_unique<asio::thread_pool>(threads)) {}

CTaskHandler::~CTaskHandler() { Shutdown(); }

void CTaskHandler::Post(std::function<void()> job) {
  std::shared_lock lock(lock_);
  if (pool_) asio::post(*pool_, std::move(job));
}

void CTaskHandler::Shutdown() {
  std::unique_ptr<asio::thread_pool> pool;
  {
    // The pool is taken out under the lock but joined without it: a running job takes the same
    // lock in WithDispatcher, so holding it during join would leave both waiting forever.
    std::unique_lock lock(lock_);
    pool = std::move(pool_);
  }
  if (pool) {
    pool->stop();
    pool->join();
  }
  // Destroying the pool drops the jobs that never ran, and with them their connections.
  pool.reset();
  std::unique_lock lock(lock_);
  dispatcher_ = nullptr;
}

// ---- CCmdTask

CCmdTask::CCmdTask(CRemoteClient* client, IBuffer* buffer)
    : client_(ref_ptr<CRemoteClient>::Share(client)), buffer_(ref_ptr<IBuffer>::Share(buffer)) {}

void CCmdTask::Run() {
  try {
    WalkRecords({buffer_->Data(), buffer_->Size()}, [this](const FRAME_RECORD& record) {
      if (record.commandId == command_frame::kKeepLife) return;
      std::size_t units = 0;
      const std::string request = DecodePayload(record.payload, units);
      auto reply = std::make_shared<std::ostringstream>();
      if (const auto& handler = client_->Handler()) {
        handler->WithDispatcher([&](IRequestDispatcher& dispatcher) {
          dispatcher.Dispatch(*client_, static_cast<std::int32_t>(record.commandId), request, units, reply);
        });
      }
      // A reply goes out even when no dispatcher was there to answer; its document is then empty.
      auto out = MakeRef<CStringStreamBuffer>(
          BuildReplyRecord(record.header, platform::Utf8ToUtf16LeBytes(reply->str())));
      client_->Context()->Send(out.get());
    });
  } catch (const std::exception& error) {
    platform::DebugOutput(std::string("request of ") + client_->PeerText() + " failed: " + error.what() + "\n");
  }
}
