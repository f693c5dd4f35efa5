#pragma once
// The controller-service link: the TCP connection per controller system and the one conversation of this
// system that reads a reply, the registration of a wall's third-generation units (frames in
// unitproto/hestra_frames.h). Every wait is bounded and ends at the stop of the thread's device waits
// (platform/device_action.h), a connection counts only once the system confirms it, a peer that resets never
// raises SIGPIPE, and a connection that is not kept is closed.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/byte_link.h"
#include "unitlib/service_clients.h"
#include "unitproto/cube_bytes.h"

class CCubeLibrary;

// The grid a wall's registration covers, as the wall was added with it.
struct HESTRA_GRID {
  std::int32_t rows = 0;
  std::int32_t columns = 0;
};

struct HESTRA_TIMING {
  std::chrono::milliseconds connect{200};    // until the connection is confirmed
  std::chrono::milliseconds exchange{3000};  // sending the registration and reading its whole reply
};

// One connection to the controller service. Destroying it shuts it down and closes it.
class CHestraConnection final : public IHestraConnection {
 public:
  using Clock = std::chrono::steady_clock;
  ~CHestraConnection() override;
  CHestraConnection(const CHestraConnection&) = delete;
  CHestraConnection& operator=(const CHestraConnection&) = delete;

  // Connects to host (dotted IPv4) and port by deadline; null, with end telling why, when the host is no
  // address, the connection is refused or not confirmed in time, or the stop comes first.
  static std::unique_ptr<CHestraConnection> Connect(const std::string& host, std::uint16_t port,
                                                    Clock::time_point deadline, platform::LINK_STATUS& end);
  // Sends the length prefix and the frame. Each exchange with the service ends as a device link's wait ends:
  // kOk; kClosed when it failed (refused, closed, a reply out of bounds); kTimeout when the deadline came
  // first; kStopped at the stop.
  platform::LINK_STATUS SendFrame(std::span<const std::uint8_t> frame, Clock::time_point deadline);
  // Reads one length-prefixed reply into reply; kClosed for a length outside 1..0x4FFFFF or a closed
  // connection. The reply is empty unless kOk.
  platform::LINK_STATUS ReadReply(CUBE_BYTES& reply, Clock::time_point deadline);

 private:
  struct SOCKET_STATE;
  explicit CHestraConnection(std::unique_ptr<SOCKET_STATE> state);
  std::unique_ptr<SOCKET_STATE> state_;
};

// Sends the registration of the system's unit addresses and reads the reply by deadline; kOk when the
// reply's status is 0, kClosed for another (a reply too short to hold its status counts as status -1).
platform::LINK_STATUS RegisterHestraSystem(CHestraConnection& connection, std::int32_t systemId,
                                           std::span<const std::uint16_t> unitAddresses,
                                           CHestraConnection::Clock::time_point deadline);

// The wall-registration step of a wall with third-generation units: forgets (and closes) the system's earlier
// connection, connects to the controller service's message port unless the library is stopping, records
// whether that worked, and registers every cell of the grid (row x 100 + column, row by row, rows and columns
// taken to 16 bits). The connection is kept for the system when the registration succeeds and closed
// otherwise. True when registered. The connect and the exchange are waits of the operator action under way on
// this thread (a change, the start), or of one of its own: a service that was not reached or did not answer in
// time is not asked again in that action. A registration that the action's end or its stop left undone stays
// pending for the system until the next action does it (RegisterPendingWallSystem), the wall changes or goes, or
// the library stops or starts; one that the service refused or did not answer in time is asked again only when
// the wall changes. The caller holds the registration lock and not the wall-table lock: the connection tables
// change under the latter, the connect and the exchange run outside it.
bool RegisterWallSystem(CCubeLibrary& library, std::int32_t systemId, std::int32_t rows, std::int32_t columns);

// The system's pending registration, done within the operator action under way on this thread while it has time
// left; nothing outside an action, once it is over, or when none is pending. True when registered. The caller
// holds neither the registration lock nor the wall-table lock; while another holds the former, the registration
// stays pending for the next action.
bool RegisterPendingWallSystem(CCubeLibrary& library, std::int32_t systemId);
