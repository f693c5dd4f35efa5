#include "unitlib/hestra_link.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <mutex>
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
// before this returns (it refers to the caller's locals).
platform::LINK_STATUS RunUntil(asio::io_context& io, asio::ip::tcp::socket& socket,
                    const std::optional<asio::error_code>& result, Clock::time_point deadline) {
  const platform::StopLatch& stop = platform::DeviceStop();
  io.restart();
  while (!result && !stop.IsSet() && Clock::now() < deadline) {
    io.run_one_until(std::min(deadline, Clock::now() + platform::kStopLook));
  }
  if (result) return *result ? platform::LINK_STATUS::kClosed : platform::LINK_STATUS::kOk;
  asio::error_code ignored;
  socket.close(ignored);
  io.restart();
  io.run();
  return stop.IsSet() ? platform::LINK_STATUS::kStopped : platform::LINK_STATUS::kTimeout;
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
                                                              Clock::time_point deadline, platform::LINK_STATUS& end) {
  end = platform::LINK_STATUS::kClosed;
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
  end = RunUntil(state->io, state->socket, result, deadline);
  if (end != platform::LINK_STATUS::kOk) {
    state->socket.close(ec);
    return nullptr;
  }
  return std::unique_ptr<CHestraConnection>(new CHestraConnection(std::move(state)));
}

platform::LINK_STATUS CHestraConnection::SendFrame(std::span<const std::uint8_t> frame, Clock::time_point deadline) {
  const CUBE_BYTES prefixed = PrefixHestraFrame(frame);
  std::optional<asio::error_code> result;
  asio::async_write(state_->socket, asio::buffer(prefixed),
                    [&result](const asio::error_code& e, std::size_t) { result = e; });
  return RunUntil(state_->io, state_->socket, result, deadline);
}

platform::LINK_STATUS CHestraConnection::ReadReply(CUBE_BYTES& reply, Clock::time_point deadline) {
  reply.clear();
  std::array<std::uint8_t, hestra_frame::kPrefixSize> prefix{};
  std::optional<asio::error_code> result;
  auto done = [&result](const asio::error_code& e, std::size_t) { result = e; };
  asio::async_read(state_->socket, asio::buffer(prefix), done);
  platform::LINK_STATUS end = RunUntil(state_->io, state_->socket, result, deadline);
  if (end != platform::LINK_STATUS::kOk) return end;
  const HESTRA_CUT cut = FindHestraFrame(prefix);
  if (cut.state == HESTRA_CUT::STATE::kBadLength) return platform::LINK_STATUS::kClosed;
  reply.resize(cut.length);
  result.reset();
  asio::async_read(state_->socket, asio::buffer(reply), done);
  end = RunUntil(state_->io, state_->socket, result, deadline);
  if (end != platform::LINK_STATUS::kOk) reply.clear();
  return end;
}

platform::LINK_STATUS RegisterHestraSystem(CHestraConnection& connection, std::int32_t systemId,
                                           std::span<const std::uint16_t> unitAddresses, Clock::time_point deadline) {
  CUBE_BYTES reply;
  platform::LINK_STATUS end = connection.SendFrame(BuildHestraRegistrationFrame(systemId, unitAddresses), deadline);
  if (end == platform::LINK_STATUS::kOk) end = connection.ReadReply(reply, deadline);
  if (end != platform::LINK_STATUS::kOk) return end;
  return ReadRegistrationStatus(reply).value_or(-1) == 0 ? platform::LINK_STATUS::kOk : platform::LINK_STATUS::kClosed;
}

bool RegisterWallSystem(CCubeLibrary& library, std::int32_t systemId, std::int32_t rows, std::int32_t columns) {
  const auto tableLock = [&library] { return std::lock_guard(library.Walls().Lock()); };
  {
    const auto lock = tableLock();
    library.DropSystemRegistration(systemId);
  }
  const SERVICE_ADDRESS service = library.ControllerServiceAddress();
  const HESTRA_TIMING timing = library.HestraTiming();
  const std::string address = service.host + ":" + std::to_string(service.messagePort);
  const std::string link = "TCP://" + address;
  const std::string where = "controller system " + std::to_string(systemId) + " at " + address;
  platform::DeviceAction action;
  // A service that did not answer in time was named then, and is not waited for again in the action.
  const bool down = action.IsLinkDown(link);
  // Why a wait came to nothing, said once; judged as on every link, so that the stop and the action's end blame
  // no one and a service that did not answer in time is down for the rest of the action. What the stop or the
  // action's end left undone is left to the next action: the units still need it.
  const auto fail = [&](const platform::FAILED_WAIT& judged, const char* fault) {
    if (action.StopAsked()) {
      platform::DebugOutput("display-unit library: the registration with " + where + " ends at the stop\n");
    } else if (!judged.blame) {
      platform::DebugOutput("display-unit library: the registration with " + where +
                            " ends with the operator action's time\n");
    } else {
      platform::DebugOutput(std::string("display-unit library: ") + fault + where + "\n");
    }
    if (!judged.blame) {
      const auto lock = tableLock();
      library.PendingRegistrations()[systemId] = {rows, columns};
    }
    return false;
  };
  const platform::FAILED_WAIT refused{true, true};
  // While the library stops, no connection is made: it could not be confirmed nor used. Nor is one once the
  // action is over, which blames no one.
  std::unique_ptr<CHestraConnection> connection;
  platform::FAILED_WAIT failure = action.Over() ? platform::FAILED_WAIT{} : refused;
  if (library.IsRunning() && !down && !action.Over()) {
    const platform::DeviceWait wait(timing.connect);
    platform::LINK_STATUS end = platform::LINK_STATUS::kClosed;
    connection = CHestraConnection::Connect(service.host, service.messagePort, wait.End(), end);
    if (!connection) failure = platform::JudgeFailedWait({end, 0, 0}, wait, link);
  }
  {
    const auto lock = tableLock();
    library.SystemConnectionStates()[systemId] = connection != nullptr;
  }
  if (down) return false;
  if (!connection) return fail(failure, "no connection to ");
  const auto addresses = GridAddresses(rows, columns);
  if (!addresses) return fail(refused, "registration refused or unanswered by ");
  platform::LINK_STATUS end = platform::LINK_STATUS::kClosed;
  {
    const platform::DeviceWait wait(timing.exchange);
    end = RegisterHestraSystem(*connection, systemId, *addresses, wait.End());
    if (end != platform::LINK_STATUS::kOk) failure = platform::JudgeFailedWait({end, 0, 0}, wait, link);
  }
  if (end != platform::LINK_STATUS::kOk) return fail(failure, "registration refused or unanswered by ");
  const auto lock = tableLock();
  library.SystemConnections()[systemId] = std::move(connection);
  return true;
}

bool RegisterPendingWallSystem(CCubeLibrary& library, std::int32_t systemId) {
  // Outside an action (a screen-protection worker, a show-mode timer) the lock is not even looked at.
  const platform::DeviceAction* action = platform::DeviceAction::Current();
  if (!action || action->Over()) return false;
  // Not waited for: its holder (a change, a removal, the start or the stop) takes the wall-table and wall locks
  // and ends workers under it, while this thread's callers may hold locks of their own.
  const std::unique_lock registration(library.RegistrationLock(), std::try_to_lock);
  if (!registration) return false;
  HESTRA_GRID grid;
  {
    std::lock_guard lock(library.Walls().Lock());
    const auto& pending = library.PendingRegistrations();
    const auto found = pending.find(systemId);
    if (found == pending.end()) return false;
    grid = found->second;
  }
  return RegisterWallSystem(library, systemId, grid.rows, grid.columns);
}
