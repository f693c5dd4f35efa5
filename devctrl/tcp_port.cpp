#include "devctrl/tcp_port.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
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

std::string Commands(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " command" : " commands");
}

}  // namespace

struct CTCP::WATCH : platform::DeviceSendWatch {
  std::mutex mutex;
  CTCP* port = nullptr;  // null once the port is gone

  bool Look(bool actionEnds) override {
    std::lock_guard lock(mutex);
    return port && port->Settle(actionEnds ? LOOK::kFinal : LOOK::kAfterPause);
  }
};

CTCP::CTCP(TCP_TIMING timing) : timing_(timing), watch_(std::make_shared<WATCH>()) { watch_->port = this; }

CTCP::~CTCP() {
  std::lock_guard lock(watch_->mutex);
  watch_->port = nullptr;
  for (WRITTEN& command : std::exchange(written_, {})) {
    if (command.told) command.told(true);
  }
}

std::string CTCP::LinkName() const { return "TCP://" + Dotted(peerAddress_) + ":" + std::to_string(peerPort_); }

bool CTCP::Open(const std::string& controlString) {
  const NET_PEER peer = ParseNetPeer(controlString);
  std::lock_guard lock(watch_->mutex);
  host_ = peer.host;
  port_ = peer.port;
  if (peer.port == 0 || peer.address == 0) return false;
  if (peer.address == peerAddress_ && peer.port == peerPort_) return false;
  LetGo();
  peerAddress_ = peer.address;
  peerPort_ = peer.port;
  connectFailureReported_ = false;
  return false;
}

bool CTCP::Connect(platform::DeviceAction& action) {
  if (DevCtrlIsOffline() || peerAddress_ == 0 || peerPort_ == 0) return false;
  const std::string link = LinkName();
  platform::LINK_RESULT result;
  platform::FAILED_WAIT failure;
  {
    const platform::DeviceWait wait(timing_.connect);
    result = stream_.Connect(peerAddress_, peerPort_, wait.End());
    if (!result.Ok()) failure = platform::JudgeFailedWait(result, wait, link);
  }
  if (result.Ok()) {
    ++connections_;
    carried_ = false;
    spoke_ = false;
    connectFailureReported_ = false;
    return true;
  }
  if (!failure.blame) return false;
  // A matrix that takes no connection is not tried again in the action, however its connect failed.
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

bool CTCP::Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) {
  // The action outlives the lock: its end looks at the port.
  auto action = DevCtrlAction();
  bool sent = false;
  {
    std::lock_guard lock(watch_->mutex);
    sent = SendLocked(bytes, told, action);
  }
  if (!sent && told) told(false);
  return sent;
}

bool CTCP::SendLocked(std::span<const std::uint8_t> bytes, SENT_TELLER& told, platform::DeviceAction& action) {
  const std::string link = LinkName();
  const auto refused = [&] { return action.Over() || action.IsLinkDown(link); };
  if (refused()) return false;
  // Matrices and firewalls close idle connections, and one that serves another client closes new ones at once:
  // what the connection shows is looked at first, and what it lost of the commands before goes ahead of this one.
  Settle(LOOK::kBeforeWrite);
  bool reused = IsConnected();
  for (;;) {
    if (refused() || (!IsConnected() && !Connect(action))) return false;
    const std::uint64_t connection = connections_;
    platform::FAILED_WAIT failure;
    const platform::LINK_RESULT result = SendAll(bytes, failure);
    if (result.Ok()) {
      written_.push_back(
          {{bytes.begin(), bytes.end()}, std::move(told), false, FaultsTold(), platform::PacedCommand::Current()});
      platform::WatchDeviceSends(watch_);
      return true;
    }
    // The stop came before any of it went: the connection stands.
    if (!failure.closePort) return false;
    const bool foundClosed = failure.blame && FoundClosed(result);
    // Closed by the peer: what was written before on the connection goes once more when it was lost.
    if (foundClosed) Settle(LOOK::kBeforeWrite);
    // Part of a command may have gone: the next one starts on a new connection.
    if (connections_ == connection) LetGo();
    if (!failure.blame) return false;
    if (foundClosed && result.count == 0 && std::exchange(reused, false)) continue;
    if (foundClosed && result.count > 0) {
      // What went of it may have arrived: it does not go again, lest that part come twice.
      TellLost(1, "the connection closed after " + std::to_string(result.count) + " of its " +
                      std::to_string(bytes.size()) + " bytes went",
               true);
      return false;
    }
    TellCommandsNotSent(1, WriteWhy(result));
    return false;
  }
}

platform::LINK_RESULT CTCP::SendAll(std::span<const std::uint8_t> bytes, platform::FAILED_WAIT& failure) {
  const platform::DeviceWait wait(timing_.send);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = bytes.subspan(done, std::min(kTcpChunkBytes, bytes.size() - done));
    platform::LINK_RESULT result = SendChunk(chunk, wait.End());
    done += result.count;
    if (result.Ok() && result.count == 0) result = {LINK_STATUS::kClosed, 0, 0};
    if (!result.Ok()) {
      result.count = done;
      failure = platform::JudgeFailedWait(result, wait, LinkName());
      return result;
    }
  }
  return {LINK_STATUS::kOk, done, 0};
}

bool CTCP::Settle(LOOK when) {
  if (!IsConnected()) return false;
  const platform::PEER_LOOK look = stream_.Look();
  // What the matrix sends vouches for no command: a matrix greets, says it is busy, echoes, answers in pieces, and
  // may then throw away what it had not read. Only how the connection ends tells; what it sent tells only why.
  spoke_ = spoke_ || look.answered;
  using END = platform::PEER_LOOK::END;
  if (look.end == END::kOpen) {
    if (when == LOOK::kFinal) Arrived();
    return false;
  }
  Disconnect();
  // A close in order comes once the matrix read what had reached it.
  if (look.end == END::kClosed) {
    Arrived();
    return false;
  }
  std::vector<WRITTEN> lost = std::exchange(written_, {});
  if (lost.empty()) return false;
  const std::string why = LostWhy(look.end);
  // A copy goes on a connection of its own, and one that carried nothing (no command is known to arrive on a
  // connection before it closes in order or the action ends): lost again, the matrix takes no command now, and the
  // rest of the action neither waits for it nor spends its pauses on it.
  if (std::ranges::any_of(lost, &WRITTEN::again)) {
    if (platform::DeviceAction* action = platform::DeviceAction::Current()) action->SetLinkDown(LinkName());
  }
  if (when == LOOK::kFinal) {
    NotSent(lost, why, true);
    return false;
  }
  return SendAgain(std::move(lost), why);
}

std::string CTCP::WriteWhy(const platform::LINK_RESULT& result) const {
  // The matrix closed the connection before it took any of the command: what the operator needs is that, not
  // the system's words for the write.
  if (FoundClosed(result) && result.count == 0) return LostWhy(platform::PEER_LOOK::END::kClosedUnread);
  return Why(result);
}

std::string CTCP::LostWhy(platform::PEER_LOOK::END end) const {
  if (carried_) return "the matrix reset the connection before reading it";
  if (end == platform::PEER_LOOK::END::kReset && !spoke_) {
    return "the matrix reset the connection before answering; another control client may be holding it";
  }
  return "the matrix closes new connections at once (another control client may be holding it)";
}

bool CTCP::SendAgain(std::vector<WRITTEN> lost, const std::string& why) {
  auto action = DevCtrlAction();
  const std::string link = LinkName();
  std::vector<WRITTEN> notSent, beyondBound;
  bool tellOperator = true;
  bool again = false;
  for (WRITTEN& command : lost) {
    if (command.again || action.Over() || action.IsLinkDown(link)) {
      notSent.push_back(std::move(command));
      continue;
    }
    // Its pause comes once more, and counts within its switch's.
    const platform::COMMAND_PACING pacing = command.pacing;
    if (pacing.switchPausesLeft && *pacing.switchPausesLeft < pacing.pause) {
      beyondBound.push_back(std::move(command));
      continue;
    }
    if (!IsConnected() && !Connect(action)) {
      // The connect's failure is what the operator is told.
      tellOperator = false;
      notSent.push_back(std::move(command));
      continue;
    }
    const std::uint64_t connection = connections_;
    platform::FAILED_WAIT failure;
    const platform::LINK_RESULT result = SendAll(command.bytes, failure);
    if (!result.Ok()) {
      if (failure.closePort && connections_ == connection) LetGo();
      if (failure.blame) {
        tellOperator = false;
        TellCommandsNotSent(1, WriteWhy(result));
      }
      notSent.push_back(std::move(command));
      continue;
    }
    command.again = true;
    written_.push_back(std::move(command));
    again = true;
    if (pacing.switchPausesLeft) *pacing.switchPausesLeft -= pacing.pause;
    // As on its first sending: the matrix may take the next command only after it. The stop ends the pause, and
    // then nothing more goes.
    if (pacing.pause > decltype(pacing.pause)::zero()) platform::DeviceStop().Pause(pacing.pause);
  }
  if (again) platform::WatchDeviceSends(watch_);
  NotSent(notSent, why, tellOperator);
  NotSent(beyondBound, why + "; once more, its pause would take its switch's pauses beyond their bound",
          tellOperator);
  return again;
}

void CTCP::Arrived() {
  if (written_.empty()) return;
  // A fault told since the last of them was written is newer than what their arrival says.
  const bool works = written_.back().faults == FaultsTold();
  for (WRITTEN& command : std::exchange(written_, {})) {
    if (command.told) command.told(true);
  }
  carried_ = true;
  if (works) TellDevice(LinkName(), platform::DeviceFault::kNone);
}

void CTCP::NotSent(std::vector<WRITTEN>& commands, const std::string& why, bool tellOperator) {
  if (commands.empty()) return;
  for (WRITTEN& command : commands) {
    if (command.told) command.told(false);
  }
  TellLost(commands.size(), why, tellOperator);
  commands.clear();
}

void CTCP::TellLost(std::size_t count, const std::string& why, bool tellOperator) {
  // The program or the action stops: nothing is told of the device.
  if (platform::DeviceStop().IsSet()) return;
  platform::DebugOutput("\n" + LinkName() + ": " + Commands(count) + " not sent: " + why + ".\n");
  if (tellOperator) TellCommandsNotSent(count, why);
}

void CTCP::LetGo() {
  Settle(LOOK::kFinal);
  Disconnect();
}
