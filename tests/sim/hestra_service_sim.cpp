/*
 * Plays a Hestra service on a loopback port: it logs each whole frame it receives and answers the
 * register-system command as SetAnswer last chose. One thread runs io, where the handlers chain:
 * Accept starts Read, Read passes its bytes to TakeFrames, and that calls Answer or hangs up.
 * Public methods that change the connections or the chosen answer hand the work to RunOn with the
 * same io, while the counters that callers read directly are guarded by countMutex.
 */
#include "sim/hestra_service_sim.h"

#include <array>
#include <asio.hpp>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "sim/held_port.h"
#include "sim/run_on.h"
#include "unitproto/hestra_frames.h"

namespace sim {
namespace {

// length is written as given, not taken from bytes, so a reply can announce a body it doesn't
// carry.
CUBE_BYTES Prefixed(std::uint32_t length, std::span<const std::uint8_t> bytes) {
  CUBE_BYTES reply;
  AppendBe32(reply, length);
  AppendBytes(reply, bytes);
  return reply;
}

}  // namespace

struct HestraServiceSimulator::STATE {
  asio::io_context io;
  // Keeps run() from returning when no accept or read is outstanding, as after Refuse with no
  // connection left.
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  asio::ip::tcp::acceptor acceptor{io};
  asio::ip::tcp::socket holder{io};  // keeps the port while it refuses
  std::uint16_t port = 0;
  ANSWER answer = ANSWER::kStatus;
  std::int32_t status = 0;
  struct CONNECTION {
    asio::ip::tcp::socket socket;
    std::size_t index;
    std::array<std::uint8_t, 4096> buffer{};
    CUBE_BYTES pending;
  };
  std::list<std::shared_ptr<CONNECTION>> connections;
  FrameLog log;
  mutable std::mutex countMutex;
  mutable std::condition_variable countChanged;
  std::size_t accepted = 0;
  std::size_t closed = 0;
  std::thread thread;

  void Accept() {
    acceptor.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
      // Closing the acceptor, in Refuse or the destructor, ends the chain of accepts here.
      if (ec) return;
      std::size_t index = 0;
      {
        std::lock_guard lock(countMutex);
        index = accepted++;
      }
      auto connection = std::make_shared<CONNECTION>(CONNECTION{std::move(socket), index, {}, {}});
      connections.push_back(connection);
      Read(connection);
      Accept();
    });
  }

  // Must run once per connection: a second call would raise closed again and let WaitForClosed
  // return too early.
  void Closed(const std::shared_ptr<CONNECTION>& connection) {
    connections.remove(connection);
    {
      std::lock_guard lock(countMutex);
      ++closed;
    }
    countChanged.notify_all();
  }

  void Read(const std::shared_ptr<CONNECTION>& connection) {
    connection->socket.async_read_some(
        asio::buffer(connection->buffer), [this, connection](const asio::error_code& ec, std::size_t n) {
          if (ec) {
            // An aborted read means this side closed the socket. HangUpAll counts its connections
            // itself, so counting here would do it twice.
            if (ec != asio::error::operation_aborted) Closed(connection);
            return;
          }
          connection->pending.insert(connection->pending.end(), connection->buffer.begin(),
                                     connection->buffer.begin() + static_cast<std::ptrdiff_t>(n));
          if (TakeFrames(connection)) Read(connection);
        });
  }

  // Answers every whole frame; false when the connection was closed.
  bool TakeFrames(const std::shared_ptr<CONNECTION>& connection) {
    for (;;) {
      const HESTRA_CUT cut = FindHestraFrame(connection->pending);
      // One read may bring several frames or part of one; the remainder stays in pending until
      // Read adds more.
      if (cut.state != HESTRA_CUT::STATE::kWhole) return true;
      const CUBE_BYTES frame(cut.frame.begin(), cut.frame.end());
      connection->pending.erase(connection->pending.begin(),
                                connection->pending.begin() + static_cast<std::ptrdiff_t>(cut.consumed));
      log.Add({Clock::now(), frame, connection->index});
      const auto request = ParseHestraRequest(frame);
      if (!request || request->command != static_cast<std::uint32_t>(HESTRA_COMMAND::kRegisterSystem)) continue;
      if (answer == ANSWER::kHangUp) {
        // No read is outstanding at this point, so no handler will report the close and Closed is
        // called directly. Returning false keeps Read from starting again on the closed socket.
        asio::error_code ignored;
        connection->socket.close(ignored);
        Closed(connection);
        return false;
      }
      Answer(*connection);
    }
  }

  void Answer(CONNECTION& connection) {
    CUBE_BYTES reply;
    switch (answer) {
      case ANSWER::kStatus: {
        CUBE_BYTES body;
        AppendBe32(body, static_cast<std::uint32_t>(status));
        reply = Prefixed(4, body);
        break;
      }
      case ANSWER::kShort:
        // A consistent prefix and body, but one byte short of a four-byte status.
        reply = Prefixed(3, std::array<std::uint8_t, 3>{0, 0, 0});
        break;
      case ANSWER::kEmpty:
        reply = Prefixed(0, {});
        break;
      case ANSWER::kOversized:
        reply = Prefixed(hestra_frame::kMaxLength + 1, {});
        break;
      // TakeFrames deals with kHangUp before it calls Answer; kSilent leaves the connection open
      // without a reply.
      case ANSWER::kHangUp:
      case ANSWER::kSilent:
        return;
    }
    asio::error_code ignored;
    asio::write(connection.socket, asio::buffer(reply), ignored);
  }
};

HestraServiceSimulator::HestraServiceSimulator() : state_(std::make_unique<STATE>()) {
  auto& s = *state_;
  s.acceptor.open(asio::ip::tcp::v4());
  s.acceptor.set_option(asio::socket_base::reuse_address(true));
  // Port 0 lets the system pick; the number is read back below, for ServiceAddress and for Refuse
  // to bind again.
  s.acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
  s.acceptor.listen();
  s.port = s.acceptor.local_endpoint().port();
  s.Accept();
  s.thread = std::thread([&s] { s.io.run(); });
}

HestraServiceSimulator::~HestraServiceSimulator() {
  RunOn(state_->io, [s = state_.get()] {
    asio::error_code ignored;
    s->acceptor.close(ignored);
    s->holder.close(ignored);
    for (const auto& connection : s->connections) connection->socket.close(ignored);
    s->connections.clear();
  });
  // The thread works on the state, so it must be joined before state_ is destroyed; stop() makes
  // run() return even if handlers are still queued.
  state_->work.reset();
  state_->io.stop();
  state_->thread.join();
}

std::uint16_t HestraServiceSimulator::Port() const { return state_->port; }

std::string HestraServiceSimulator::ServiceAddress() const {
  return "Hestra://127.0.0.1:5800/MsgPort=" + std::to_string(Port());
}

void HestraServiceSimulator::SetAnswer(ANSWER answer, std::int32_t status) {
  RunOn(state_->io, [s = state_.get(), answer, status] {
    s->answer = answer;
    s->status = status;
  });
}

void HestraServiceSimulator::Refuse() {
  RunOn(state_->io, [s = state_.get()] {
    asio::error_code ignored;
    // Closed first to free the port for holder. Connections already accepted stay open.
    s->acceptor.close(ignored);
    HoldPort(s->holder, s->port);
  });
}

void HestraServiceSimulator::HangUpAll() {
  RunOn(state_->io, [s = state_.get()] {
    // A copy, because Closed removes entries from connections during the loop.
    const auto open = s->connections;
    for (const auto& connection : open) {
      asio::error_code ignored;
      connection->socket.close(ignored);
      s->Closed(connection);
    }
  });
}

const FrameLog& HestraServiceSimulator::Log() const { return state_->log; }

std::size_t HestraServiceSimulator::Connections() const {
  std::lock_guard lock(state_->countMutex);
  return state_->accepted;
}

bool HestraServiceSimulator::WaitForClosed(std::size_t count, std::chrono::milliseconds within) const {
  std::unique_lock lock(state_->countMutex);
  // closed counts from construction and is tested before waiting, so earlier closes count too;
  // false means the time ran out first.
  return state_->countChanged.wait_for(lock, within, [&] { return state_->closed >= count; });
}

}  // namespace sim
