#include "devctrl/tcp_port.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "devctrl/control_string.h"
#include "devctrl/devctrl_host.h"
#include "platform/debug_output.h"
#include "platform/device_action.h"
#include "platform/device_notice.h"
#include "platform/stop_latch.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::LINK_STATUS;

std::string Dotted(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// Why a connect or write failed, in the system's words.
std::string Why(const platform::LINK_RESULT& result) {
  if (result.status == LINK_STATUS::kTimeout) return platform::ErrorText(ETIMEDOUT);
  if (result.status == LINK_STATUS::kClosed) return platform::ErrorText(ENOTCONN);
  return platform::ErrorText(result.error);
}

// The write found the connection closed or reset by the peer.
bool FoundClosed(const platform::LINK_RESULT& result) {
  if (result.status != LINK_STATUS::kSystemError) return false;
  switch (result.error) {
    case EPIPE: case ECONNRESET: case ECONNABORTED: case ENOTCONN: case ESHUTDOWN: return true;
    default: return false;
  }
}

// The wait ended because the action's time was used up before the link's own allowance: the link is not
// at fault.
bool CutByAction(const platform::LINK_RESULT& result, const platform::DeviceWait& wait) {
  return result.status == LINK_STATUS::kTimeout && wait.CutByAction();
}

}  // namespace

CTCP::CTCP(TCP_TIMING timing) : timing_(timing) {}

CTCP::~CTCP() = default;

std::string CTCP::LinkName() const { return "TCP://" + Dotted(peerAddress_) + ":" + std::to_string(peerPort_); }

bool CTCP::Open(const std::string& controlString) {
  const NET_PEER peer = ParseNetPeer(controlString);
  host_ = peer.host;
  port_ = peer.port;
  if (peer.port == 0 || peer.address == 0) return false;
  if (peer.address == peerAddress_ && peer.port == peerPort_) return false;
  Disconnect();
  peerAddress_ = peer.address;
  peerPort_ = peer.port;
  connectFailureReported_ = false;
  return false;
}

bool CTCP::Connect(platform::DeviceAction& action) {
  if (DevCtrlIsOffline() || peerAddress_ == 0 || peerPort_ == 0) return false;
  platform::LINK_RESULT result;
  bool cut = false;
  {
    const platform::DeviceWait wait(timing_.connect);
    result = stream_.Connect(peerAddress_, peerPort_, wait.End());
    cut = CutByAction(result, wait);
  }
  if (result.Ok()) {
    connectFailureReported_ = false;
    return true;
  }
  if (result.status == LINK_STATUS::kStopped || cut) return false;
  const std::string link = LinkName();
  action.SetLinkDown(link);
  const std::string why = Why(result);
  TellDevice(link, platform::DeviceFault::kCannotConnect, why);
  // Once until a connection is made again: every action tries an unreachable matrix afresh.
  if (!connectFailureReported_) {
    platform::DebugOutput("\nmatrix link: no connection to " + Dotted(peerAddress_) + ":" + std::to_string(peerPort_) +
                          ": " + why + "\n");
    connectFailureReported_ = true;
  }
  return false;
}

platform::LINK_RESULT CTCP::SendChunk(std::span<const std::uint8_t> chunk, Clock::time_point deadline) {
  for (;;) {
    const platform::LINK_RESULT result = stream_.WriteSome(chunk, deadline);
    if (result.status == LINK_STATUS::kSystemError && result.error == ENOBUFS &&
        Clock::now() + timing_.busyRetry < deadline) {
      // Within the send's own wait, which is charged to the action as a whole.
      if (!platform::DeviceStop().Pause(timing_.busyRetry)) return {LINK_STATUS::kStopped, 0, 0};
      continue;
    }
    return result;
  }
}

bool CTCP::Send(std::span<const std::uint8_t> bytes) {
  auto action = DevCtrlAction();
  const std::string link = LinkName();
  if (action.Over() || action.IsLinkDown(link)) return false;
  // Matrices and firewalls close idle connections: one closed since the last send is made again first.
  if (IsConnected() && stream_.PeerHungUp()) Disconnect();
  bool reused = IsConnected();
  for (;;) {
    if (!IsConnected() && !Connect(action)) return false;
    bool cut = false;
    const platform::LINK_RESULT result = SendAll(bytes, cut);
    if (result.Ok()) {
      TellDevice(link, platform::DeviceFault::kNone);
      return true;
    }
    // Part of a command may have gone: the next one starts on a new connection.
    Disconnect();
    if (result.status == LINK_STATUS::kStopped || cut) return false;
    // Closed by the peer after it was looked at: the command goes once more, whole, on a new connection.
    if (std::exchange(reused, false) && FoundClosed(result)) continue;
    if (result.status == LINK_STATUS::kTimeout) action.SetLinkDown(link);
    TellDevice(link, platform::DeviceFault::kWriteFailed, Why(result));
    return false;
  }
}

platform::LINK_RESULT CTCP::SendAll(std::span<const std::uint8_t> bytes, bool& cutByAction) {
  const platform::DeviceWait wait(timing_.send);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = bytes.subspan(done, std::min(kTcpChunkBytes, bytes.size() - done));
    platform::LINK_RESULT result = SendChunk(chunk, wait.End());
    done += result.count;
    if (result.Ok() && result.count == 0) result = {LINK_STATUS::kClosed, 0, 0};
    if (!result.Ok()) {
      cutByAction = CutByAction(result, wait);
      result.count = done;
      return result;
    }
  }
  return {LINK_STATUS::kOk, done, 0};
}
