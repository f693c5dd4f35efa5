#include "sim/matrix_net_sim.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <asio.hpp>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "sim/held_port.h"
#include "sim/run_on.h"

namespace sim {
namespace {

const asio::ip::address kLoopback = asio::ip::make_address("127.0.0.1");

}  // namespace

struct MatrixTcpSimulator::STATE {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  asio::ip::tcp::acceptor acceptor{io};
  asio::ip::tcp::socket holder{io};  // keeps the port while it refuses
  std::uint16_t port = 0;
  MODE mode = MODE::kAccept;
  FrameFinder finder;
  struct CONNECTION {
    CONNECTION(asio::ip::tcp::socket s, std::size_t i, const FrameFinder& finder)
        : socket(std::move(s)),
          index(i),
          restTimer(socket.get_executor()),
          idleTimer(socket.get_executor()),
          pieceTimer(socket.get_executor()) {
      if (finder) cutter.emplace(finder);
    }
    asio::ip::tcp::socket socket;
    std::size_t index;
    std::array<std::uint8_t, 8192> buffer{};
    std::optional<FrameCutter> cutter;  // none: every read is one frame
    asio::steady_timer restTimer;       // records the bytes no frame completed once the connection is quiet
    Clock::time_point restTime;         // when the last of them came
    asio::steady_timer idleTimer;       // closes the connection once it brought nothing for a while
    std::vector<std::uint8_t> command;  // read so far of the one command read of it
    std::size_t commandsRead = 0;       // of those it is read for
    asio::steady_timer pieceTimer;      // sends what waits of the answers
    std::string waiting;                // answers' rest, and whole answers behind it
    std::vector<std::function<void()>> afterWaiting;  // what follows once it went
  };
  std::list<std::shared_ptr<CONNECTION>> connections;
  bool reading = true;
  std::vector<std::shared_ptr<CONNECTION>> paused;  // connections that wait for ResumeReading
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> fillers;  // keep the accept queue full
  FrameLog log;
  std::string answer;                 // to each frame
  bool resetAfterAnswer = false;
  bool echo = false;                  // each answer comes after its command
  std::chrono::milliseconds pieceGap{0};  // between an answer's first byte and its rest; zero: whole
  std::string greeting;               // to each connection at its accept
  ON_ACCEPT onAccept = ON_ACCEPT::kServe;
  std::chrono::milliseconds closeAfter{0};  // of a connection closed at its accept
  bool closeInOrder = false;                // shut for sending before it is closed
  std::size_t acceptTurn = 0;         // connections accepted since onAccept was set
  // One command read of each connection, up to this byte, answered after a while; none: every byte is read.
  std::optional<std::uint8_t> oneCommandEnd;
  std::string oneCommandAnswer;
  std::chrono::milliseconds oneCommandAnswerAfter{0};
  std::size_t commandsEach = 1;  // read of each connection before it is closed
  std::chrono::milliseconds idle{0};  // after which a quiet connection is closed; zero: never
  mutable std::mutex countMutex;
  mutable std::condition_variable countChanged;
  std::size_t accepted = 0;
  std::size_t idleClosed = 0;
  std::size_t closedAtAccept = 0;
  std::size_t resetAfterAnswering = 0;
  std::size_t closedAfterCommands = 0;
  std::thread thread;

  void Listen(int backlog) {
    acceptor.open(asio::ip::tcp::v4());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind({kLoopback, port});
    acceptor.listen(backlog);
    port = acceptor.local_endpoint().port();
  }

  void Accept() {
    acceptor.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
      if (ec) return;
      std::size_t index = 0;
      {
        std::lock_guard lock(countMutex);
        index = accepted++;
      }
      countChanged.notify_all();
      const bool busy = onAccept == ON_ACCEPT::kCloseWhileOneIsOpen && HoldsOne();
      const bool second = onAccept == ON_ACCEPT::kCloseEverySecond && acceptTurn++ % 2 == 1;
      auto connection = std::make_shared<CONNECTION>(std::move(socket), index, finder);
      Write(*connection, greeting);
      if (busy || second || onAccept == ON_ACCEPT::kCloseEvery) {
        CloseUnread(connection);
        Accept();
        return;
      }
      connections.push_back(connection);
      WatchIdle(connection);
      if (oneCommandEnd) {
        ReadOne(connection);
      } else {
        Read(connection);
      }
      Accept();
    });
  }

  // Whether a connection still stands, as its program would find on its next look at it: one the client's kernel
  // reset a moment ago may not have been read yet.
  bool HoldsOne() const {
    return std::ranges::any_of(connections, [](const std::shared_ptr<CONNECTION>& connection) {
      tcp_info info{};
      socklen_t length = sizeof info;
      return ::getsockopt(connection->socket.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
             info.tcpi_state != TCP_CLOSE;
    });
  }

  // Whatever came on it is thrown away: its kernel resets the connection.
  void CloseUnread(const std::shared_ptr<CONNECTION>& connection) {
    const auto close = [this, connection, inOrder = closeInOrder] {
      if (!inOrder) return CloseAtAccept(*connection);
      asio::error_code ignored;
      connection->socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
      CloseOnceShutSeen(connection, Clock::now() + kRestWait);
    };
    if (closeAfter.count() == 0) {
      // Nothing is read of it: the wait ends once bytes came, or the client closed.
      connection->socket.async_wait(asio::socket_base::wait_read, [close](const asio::error_code&) { close(); });
      return;
    }
    connection->idleTimer.expires_after(closeAfter);
    connection->idleTimer.async_wait([close](const asio::error_code& ec) {
      if (!ec) close();
    });
  }

  // Closes a connection shut for sending once the client's kernel acknowledged that (or at the deadline): the
  // client then sees the close in order before anything that follows it.
  void CloseOnceShutSeen(const std::shared_ptr<CONNECTION>& connection, Clock::time_point deadline) {
    tcp_info info{};
    socklen_t length = sizeof info;
    const bool seen = ::getsockopt(connection->socket.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
                      info.tcpi_state != TCP_FIN_WAIT1;
    if (seen || Clock::now() > deadline) return CloseAtAccept(*connection);
    connection->idleTimer.expires_after(std::chrono::milliseconds(1));
    connection->idleTimer.async_wait([this, connection, deadline](const asio::error_code& ec) {
      if (!ec) CloseOnceShutSeen(connection, deadline);
    });
  }

  void CloseAtAccept(CONNECTION& connection) {
    asio::error_code ignored;
    connection.socket.close(ignored);
    Count(closedAtAccept);
  }

  // A byte at a time, so that nothing after the command's last byte is read.
  void ReadOne(const std::shared_ptr<CONNECTION>& connection) {
    connection->socket.async_read_some(
        asio::buffer(connection->buffer.data(), 1), [this, connection](const asio::error_code& ec, std::size_t n) {
          if (ec || n == 0) {
            connections.remove(connection);
            return;
          }
          connection->command.push_back(connection->buffer[0]);
          if (connection->buffer[0] != *oneCommandEnd) {
            ReadOne(connection);
            return;
          }
          std::vector<std::uint8_t> read = std::exchange(connection->command, {});
          log.Add({Clock::now(), read, connection->index});
          const bool last = ++connection->commandsRead >= commandsEach;
          connection->idleTimer.expires_after(oneCommandAnswerAfter);
          connection->idleTimer.async_wait([this, connection, last, read](const asio::error_code& waited) {
            if (waited) return;
            Answer(connection, read, oneCommandAnswer, [this, connection, last] {
              if (!last) return ReadOne(connection);
              asio::error_code ignored;
              connection->socket.close(ignored);
              connections.remove(connection);
              Count(closedAfterCommands);
            });
          });
        });
  }

  void Count(std::size_t& counter) {
    {
      std::lock_guard lock(countMutex);
      ++counter;
    }
    countChanged.notify_all();
  }

  void Read(const std::shared_ptr<CONNECTION>& connection) {
    if (!connection->socket.is_open()) return;
    if (!reading) {
      paused.push_back(connection);
      return;
    }
    connection->socket.async_read_some(asio::buffer(connection->buffer),
                                       [this, connection](const asio::error_code& ec, std::size_t n) {
                                         if (ec) {
                                           RecordRest(*connection);
                                           connections.remove(connection);
                                           return;
                                         }
                                         Record(connection, n);
                                         WatchIdle(connection);
                                         Read(connection);
                                       });
  }

  void Record(const std::shared_ptr<CONNECTION>& connection, std::size_t n) {
    const auto now = Clock::now();
    const auto got = std::span(connection->buffer).first(n);
    if (!connection->cutter) {
      log.Add({now, {got.begin(), got.end()}, connection->index});
      Respond(connection, got);
      return;
    }
    for (auto& frame : connection->cutter->Add(got)) {
      log.Add({now, frame, connection->index});
      Respond(connection, frame);
    }
    if (!connection->cutter->HasRest()) return;
    connection->restTime = now;
    connection->restTimer.expires_after(kRestWait);
    connection->restTimer.async_wait([this, connection](const asio::error_code& ec) {
      if (!ec) RecordRest(*connection);
    });
  }

  // A frame read of a served connection: answered, and the connection then reset when it is to be.
  void Respond(const std::shared_ptr<CONNECTION>& connection, std::span<const std::uint8_t> frame) {
    if ((answer.empty() && !echo && !resetAfterAnswer) || !connection->socket.is_open()) return;
    std::function<void()> then;
    if (resetAfterAnswer) {
      then = [this, connection] {
        asio::error_code ignored;
        connection->socket.set_option(asio::socket_base::linger(true, 0), ignored);
        connection->socket.close(ignored);
        connections.remove(connection);
        Count(resetAfterAnswering);
      };
    }
    Answer(connection, frame, answer, std::move(then));
  }

  // Answers the command with the text as answers are shaped; then follows once the answer went whole. An answer
  // in pieces holds the answers after it, which keep their order.
  void Answer(const std::shared_ptr<CONNECTION>& connection, std::span<const std::uint8_t> command,
              const std::string& text, std::function<void()> then) {
    std::string whole = echo ? std::string(command.begin(), command.end()) : std::string();
    const std::size_t first = whole.size() + 1;
    whole += text;
    if (!connection->waiting.empty() || (pieceGap.count() > 0 && first < whole.size())) {
      const bool started = !connection->waiting.empty();
      if (!started) Write(*connection, whole.substr(0, first));
      connection->waiting += started ? whole : whole.substr(first);
      if (then) connection->afterWaiting.push_back(std::move(then));
      if (started) return;
      connection->pieceTimer.expires_after(pieceGap);
      connection->pieceTimer.async_wait([this, connection](const asio::error_code& ec) {
        if (ec) return;
        Write(*connection, std::exchange(connection->waiting, {}));
        for (const auto& follow : std::exchange(connection->afterWaiting, {})) follow();
      });
      return;
    }
    Write(*connection, whole);
    if (then) then();
  }

  // A few bytes, which a client that reads nothing still has room for.
  static void Write(CONNECTION& connection, const std::string& bytes) {
    if (bytes.empty() || !connection.socket.is_open()) return;
    asio::error_code ignored;
    asio::write(connection.socket, asio::buffer(bytes), ignored);
  }

  void WatchIdle(const std::shared_ptr<CONNECTION>& connection) {
    if (idle.count() == 0) return;
    connection->idleTimer.expires_after(idle);
    connection->idleTimer.async_wait([this, connection](const asio::error_code& ec) {
      const auto open = std::find(connections.begin(), connections.end(), connection);
      if (ec || open == connections.end()) return;
      RecordRest(*connection);
      asio::error_code ignored;
      connection->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      connection->socket.close(ignored);
      connections.erase(open);
      Count(idleClosed);
    });
  }

  void RecordRest(CONNECTION& connection) {
    if (!connection.cutter || !connection.cutter->HasRest()) return;
    log.Add({connection.restTime, connection.cutter->TakeRest(), connection.index});
  }

  void StopListening() {
    asio::error_code ignored;
    acceptor.close(ignored);
    holder.close(ignored);
    fillers.clear();
  }

  void ResetAll() {
    for (const auto& connection : connections) {
      asio::error_code ignored;
      connection->socket.set_option(asio::socket_base::linger(true, 0), ignored);
      connection->socket.close(ignored);
    }
    connections.clear();
    paused.clear();
  }
};

MatrixTcpSimulator::MatrixTcpSimulator(FrameFinder finder) : state_(std::make_unique<STATE>()) {
  state_->finder = std::move(finder);
  state_->Listen(asio::socket_base::max_listen_connections);
  state_->Accept();
  state_->thread = std::thread([s = state_.get()] { s->io.run(); });
}

MatrixTcpSimulator::~MatrixTcpSimulator() {
  RunOn(state_->io, [s = state_.get()] {
    s->StopListening();
    s->ResetAll();
  });
  state_->work.reset();
  state_->io.stop();
  state_->thread.join();
}

std::uint16_t MatrixTcpSimulator::Port() const { return state_->port; }

std::string MatrixTcpSimulator::ControlString() const { return "TCP://127.0.0.1:" + std::to_string(Port()); }

const FrameLog& MatrixTcpSimulator::Log() const { return state_->log; }
void MatrixTcpSimulator::ClearLog() { state_->log.Clear(); }

std::size_t MatrixTcpSimulator::Connections() const {
  std::lock_guard lock(state_->countMutex);
  return state_->accepted;
}

bool MatrixTcpSimulator::WaitForConnections(std::size_t count, std::chrono::milliseconds within) const {
  std::unique_lock lock(state_->countMutex);
  return state_->countChanged.wait_for(lock, within, [&] { return state_->accepted >= count; });
}

void MatrixTcpSimulator::SetMode(MODE mode) {
  RunOn(state_->io, [s = state_.get(), mode] {
    if (s->mode == mode) return;
    s->StopListening();
    s->mode = mode;
    if (mode == MODE::kRefuse) {
      HoldPort(s->holder, s->port);
    } else if (mode == MODE::kAccept) {
      s->Listen(asio::socket_base::max_listen_connections);
      s->Accept();
    } else if (mode == MODE::kNeverAccept) {
      // A backlog of 0 queues one connection; two that are never accepted keep the queue full, and the
      // system then drops every further connection request.
      s->Listen(0);
      for (int i = 0; i < 2; ++i) {
        auto filler = std::make_unique<asio::ip::tcp::socket>(s->io);
        filler->open(asio::ip::tcp::v4());
        filler->non_blocking(true);
        // Started, never waited for: the second one stays half open.
        const asio::ip::tcp::endpoint listener(kLoopback, s->port);
        [[maybe_unused]] const int started =
            ::connect(filler->native_handle(), listener.data(), static_cast<socklen_t>(listener.size()));
        s->fillers.push_back(std::move(filler));
      }
    }
  });
}

void MatrixTcpSimulator::ResetConnections() {
  RunOn(state_->io, [s = state_.get()] { s->ResetAll(); });
}

void MatrixTcpSimulator::SetAnswer(std::string answer, bool reset) {
  RunOn(state_->io, [s = state_.get(), &answer, reset] {
    s->answer = std::move(answer);
    s->resetAfterAnswer = reset;
  });
}

void MatrixTcpSimulator::ShapeAnswers(bool echo, std::chrono::milliseconds gap) {
  RunOn(state_->io, [s = state_.get(), echo, gap] {
    s->echo = echo;
    s->pieceGap = gap;
  });
}

void MatrixTcpSimulator::SetGreeting(std::string greeting) {
  RunOn(state_->io, [s = state_.get(), &greeting] { s->greeting = std::move(greeting); });
}

void MatrixTcpSimulator::SetOnAccept(ON_ACCEPT onAccept, std::chrono::milliseconds closeAfter, bool inOrder) {
  RunOn(state_->io, [s = state_.get(), onAccept, closeAfter, inOrder] {
    s->onAccept = onAccept;
    s->closeAfter = closeAfter;
    s->closeInOrder = inOrder;
    s->acceptTurn = 0;
  });
}

void MatrixTcpSimulator::ReadOneCommand(std::uint8_t last, std::string answer, std::chrono::milliseconds answerAfter,
                                        std::size_t commands) {
  RunOn(state_->io, [s = state_.get(), last, &answer, answerAfter, commands] {
    s->oneCommandEnd = last;
    s->oneCommandAnswer = std::move(answer);
    s->oneCommandAnswerAfter = answerAfter;
    s->commandsEach = commands;
  });
}

std::size_t MatrixTcpSimulator::ClosedAfterCommands() const {
  std::lock_guard lock(state_->countMutex);
  return state_->closedAfterCommands;
}

void MatrixTcpSimulator::ReadEveryCommand() {
  RunOn(state_->io, [s = state_.get()] { s->oneCommandEnd.reset(); });
}

bool MatrixTcpSimulator::WaitForClosedAtAccept(std::size_t count, std::chrono::milliseconds within) const {
  std::unique_lock lock(state_->countMutex);
  return state_->countChanged.wait_for(lock, within, [&] { return state_->closedAtAccept >= count; });
}

std::size_t MatrixTcpSimulator::ClosedAtAccept() const {
  std::lock_guard lock(state_->countMutex);
  return state_->closedAtAccept;
}

std::size_t MatrixTcpSimulator::ResetAfterAnswer() const {
  std::lock_guard lock(state_->countMutex);
  return state_->resetAfterAnswering;
}

void MatrixTcpSimulator::CloseWhenIdle(std::chrono::milliseconds idle) {
  RunOn(state_->io, [s = state_.get(), idle] {
    s->idle = idle;
    for (const auto& connection : s->connections) {
      if (idle.count() == 0) {
        connection->idleTimer.cancel();
      } else {
        s->WatchIdle(connection);
      }
    }
  });
}

bool MatrixTcpSimulator::WaitForIdleClosed(std::size_t count, std::chrono::milliseconds within) const {
  std::unique_lock lock(state_->countMutex);
  return state_->countChanged.wait_for(lock, within, [&] { return state_->idleClosed >= count; });
}

void MatrixTcpSimulator::StopReading() {
  RunOn(state_->io, [s = state_.get()] { s->reading = false; });
}

void MatrixTcpSimulator::ResumeReading() {
  RunOn(state_->io, [s = state_.get()] {
    s->reading = true;
    auto paused = std::move(s->paused);
    s->paused.clear();
    for (const auto& connection : paused) s->Read(connection);
  });
}

void MatrixTcpSimulator::SetReceiveBuffer(int bytes) {
  RunOn(state_->io, [s = state_.get(), bytes] {
    // A connection takes its buffer from the listening socket as it is made.
    asio::error_code ignored;
    s->acceptor.set_option(asio::socket_base::receive_buffer_size(bytes), ignored);
  });
}

void MatrixTcpSimulator::ShutConnectionsForSending() {
  RunOn(state_->io, [s = state_.get()] {
    for (const auto& connection : s->connections) {
      asio::error_code ignored;
      connection->socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    }
  });
}

struct MatrixUdpSimulator::STATE {
  asio::io_context io;
  asio::ip::udp::socket socket{io};
  asio::ip::udp::endpoint sender;
  std::array<std::uint8_t, 65536> buffer{};
  FrameLog log;
  std::thread thread;

  void Receive() {
    socket.async_receive_from(asio::buffer(buffer), sender, [this](const asio::error_code& ec, std::size_t n) {
      // A datagram taken before the socket closed comes after the close: no more reading then.
      if (ec == asio::error::operation_aborted || !socket.is_open()) return;
      if (!ec) log.Add({Clock::now(), std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n)});
      Receive();
    });
  }
};

MatrixUdpSimulator::MatrixUdpSimulator() : state_(std::make_unique<STATE>()) {
  state_->socket.open(asio::ip::udp::v4());
  state_->socket.bind({kLoopback, 0});
  state_->Receive();
  state_->thread = std::thread([s = state_.get()] { s->io.run(); });
}

MatrixUdpSimulator::~MatrixUdpSimulator() {
  RunOn(state_->io, [s = state_.get()] {
    asio::error_code ignored;
    s->socket.close(ignored);
  });
  state_->thread.join();
}

std::uint16_t MatrixUdpSimulator::Port() const { return state_->socket.local_endpoint().port(); }

std::string MatrixUdpSimulator::ControlString() const { return "UDP://127.0.0.1:" + std::to_string(Port()); }

const FrameLog& MatrixUdpSimulator::Log() const { return state_->log; }

}  // namespace sim
