#include "unitlib/hestra_link.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/debug_output.h"
#include "platform/device_action.h"
#include "platform/ready_wait.h"
#include "platform/stop_latch.h"
#include "unitlib/cube_library.h"
#include "unitproto/hestra_frames.h"

struct CHestraConnection::SOCKET_STATE {
  asio::io_context io;
  asio::ip::tcp::socket socket{io};
};

namespace {

using Clock = std::chrono::steady_clock;

// Runs the context until the operation's handler has run, the deadline passes or the stop of this thread's
// device waits is asked for; then the socket is closed, which ends the operation, and its handler has run
// before this returns (it refers to the caller's locals). The operation's error, timed_out or
// operation_aborted (the stop).
asio::error_code RunUntil(asio::io_context& io, asio::ip::tcp::socket& socket,
                          const std::optional<asio::error_code>& result, Clock::time_point deadline) {
  const platform::StopLatch& stop = platform::DeviceStop();
  io.restart();
  while (!result && !stop.IsSet() && Clock::now() < deadline) {
    io.run_one_until(std::min(deadline, Clock::now() + platform::kStopLook));
  }
  if (result) return *result;
  asio::error_code ignored;
  socket.close(ignored);
  io.restart();
  io.run();
  return stop.IsSet() ? asio::error::operation_aborted : asio::error::timed_out;
}

// Every cell of the grid, row by row; the count is limited by what one frame may carry.
std::optional<std::vector<std::uint16_t>> GridAddresses(std::int32_t rows, std::int32_t columns) {
  const std::uint32_t rowCount = static_cast<std::uint16_t>(rows);
  const std::uint32_t columnCount = static_cast<std::uint16_t>(columns);
  const std::uint64_t count = std::uint64_t{rowCount} * columnCount;
  constexpr std::uint64_t kBodyHead = hestra_frame::kHeaderSize + 8;
  if (kBodyHead + 2 * count > hestra_frame::kMaxLength) return std::nullopt;
  std::vector<std::uint16_t> addresses;
  addresses.reserve(count);
  for (std::uint32_t row = 0; row < rowCount; ++row) {
    for (std::uint32_t column = 0; column < columnCount; ++column) {
      addresses.push_back(static_cast<std::uint16_t>(row * 100 + column));
    }
  }
  return addresses;
}

}  // namespace

CHestraConnection::CHestraConnection(std::unique_ptr<SOCKET_STATE> state) : state_(std::move(state)) {}

CHestraConnection::~CHestraConnection() {
  asio::error_code ignored;
  state_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  state_->socket.close(ignored);
}

std::unique_ptr<CHestraConnection> CHestraConnection::Connect(const std::string& host, std::uint16_t port,
                                                              std::chrono::milliseconds timeout) {
  asio::error_code ec;
  const asio::ip::address_v4 address = asio::ip::make_address_v4(host, ec);
  if (ec || port == 0) return nullptr;
  std::unique_ptr<SOCKET_STATE> state;
  // The socket's event queue takes descriptors of its own, which may run out: no connection then.
  try {
    state = std::make_unique<SOCKET_STATE>();
  } catch (const std::system_error& error) {
    platform::DebugOutput("\ncontroller service: no socket for " + host + ": " + error.code().message() + "\n");
    return nullptr;
  }
  state->socket.open(asio::ip::tcp::v4(), ec);
  if (ec) return nullptr;
  std::optional<asio::error_code> result;
  // The connection counts once the system reports it made (a refused one is not taken for one).
  state->socket.async_connect({address, port}, [&result](const asio::error_code& e) { result = e; });
  if (RunUntil(state->io, state->socket, result, Clock::now() + timeout)) {
    state->socket.close(ec);
    return nullptr;
  }
  return std::unique_ptr<CHestraConnection>(new CHestraConnection(std::move(state)));
}

bool CHestraConnection::SendFrame(std::span<const std::uint8_t> frame, Clock::time_point deadline) {
  const CUBE_BYTES prefixed = PrefixHestraFrame(frame);
  std::optional<asio::error_code> result;
  asio::async_write(state_->socket, asio::buffer(prefixed),
                    [&result](const asio::error_code& e, std::size_t) { result = e; });
  return !RunUntil(state_->io, state_->socket, result, deadline);
}

bool CHestraConnection::ReadReply(CUBE_BYTES& reply, Clock::time_point deadline) {
  reply.clear();
  std::array<std::uint8_t, hestra_frame::kPrefixSize> prefix{};
  std::optional<asio::error_code> result;
  auto done = [&result](const asio::error_code& e, std::size_t) { result = e; };
  asio::async_read(state_->socket, asio::buffer(prefix), done);
  if (RunUntil(state_->io, state_->socket, result, deadline)) return false;
  const HESTRA_CUT cut = FindHestraFrame(prefix);
  if (cut.state == HESTRA_CUT::STATE::kBadLength) return false;
  reply.resize(cut.length);
  result.reset();
  asio::async_read(state_->socket, asio::buffer(reply), done);
  if (RunUntil(state_->io, state_->socket, result, deadline)) {
    reply.clear();
    return false;
  }
  return true;
}

bool RegisterHestraSystem(CHestraConnection& connection, std::int32_t systemId,
                          std::span<const std::uint16_t> unitAddresses, const HESTRA_TIMING& timing) {
  const auto deadline = Clock::now() + timing.exchange;
  CUBE_BYTES reply;
  std::int32_t status = -1;
  if (connection.SendFrame(BuildHestraRegistrationFrame(systemId, unitAddresses), deadline) &&
      connection.ReadReply(reply, deadline)) {
    status = ReadRegistrationStatus(reply).value_or(-1);
  }
  return status == 0;
}

bool RegisterWallSystem(CCubeLibrary& library, std::int32_t systemId, std::int32_t rows, std::int32_t columns) {
  const auto tableLock = [&library] { return std::lock_guard(library.Walls().Lock()); };
  {
    const auto lock = tableLock();
    library.SystemConnections().erase(systemId);
  }
  const SERVICE_ADDRESS service = library.ControllerServiceAddress();
  const HESTRA_TIMING timing = library.HestraTiming();
  // While the library stops, no connection is made: it could not be confirmed nor used.
  std::unique_ptr<CHestraConnection> connection;
  if (library.IsRunning()) connection = CHestraConnection::Connect(service.host, service.messagePort, timing.connect);
  {
    const auto lock = tableLock();
    library.SystemConnectionStates()[systemId] = connection != nullptr;
  }
  const std::string where = "controller system " + std::to_string(systemId) + " at " + service.host + ":" +
                            std::to_string(service.messagePort);
  const auto stopped = [&where] {
    if (!platform::DeviceStop().IsSet()) return false;
    platform::DebugOutput("display-unit library: the registration with " + where + " ends at the stop\n");
    return true;
  };
  if (!connection) {
    if (!stopped()) platform::DebugOutput("display-unit library: no connection to " + where + "\n");
    return false;
  }
  const auto addresses = GridAddresses(rows, columns);
  if (!addresses || !RegisterHestraSystem(*connection, systemId, *addresses, timing)) {
    if (!stopped()) {
      platform::DebugOutput("display-unit library: registration refused or unanswered by " + where + "\n");
    }
    return false;
  }
  const auto lock = tableLock();
  library.SystemConnections()[systemId] = std::move(connection);
  return true;
}
