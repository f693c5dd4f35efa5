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
using platform::WORDS;

std::string Dotted(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// Why a connect or write failed, in the system's words.
WORDS Why(const platform::LINK_RESULT& result) {
  if (result.status == LINK_STATUS::kTimeout) return platform::SystemWords(ETIMEDOUT);
  if (result.status == LINK_STATUS::kClosed) return platform::SystemWords(ENOTCONN);
  return platform::SystemWords(result.error);
}

// The write found the connection closed or reset by the peer.
bool FoundClosed(const platform::LINK_RESULT& result) {
  if (result.status != LINK_STATUS::kSystemError) return false;
  switch (result.error) {
    case EPIPE: case ECONNRESET: case ECONNABORTED: case ENOTCONN: case ESHUTDOWN: return true;
    default: return false;
  }
}

WORDS Duration(std::chrono::milliseconds time) {
  if (time.count() % 1000 == 0) {
    const std::string seconds = std::to_string(time.count() / 1000);
    return {seconds + " s", seconds + " 秒"};
  }
  const std::string ms = std::to_string(time.count());
  return {ms + " ms", ms + " 毫秒"};
}

// The other cause that looks alike on the socket once a new connection carried more than one command.
const WORDS kOrOneCommand{", or the matrix takes one command a connection and its model needs a longer pause after "
                          "each command",
                          "，或该矩阵每个连接只接收一条命令、其型号需要更长的命令间隔"};

// The other holder of a matrix that serves one client at a time, when a new connection could not end the earlier one.
const WORDS kOrEarlierConnection{", or the matrix still holds this program's earlier connection, lost with its cable, "
                                 "which it may keep until switched off and on",
                                 "，或矩阵仍保留本程序断线前的连接，可能需将矩阵断电重启"};

}  // namespace

struct CTCP::WATCH : platform::DeviceSendWatch {
  std::mutex mutex;
  CTCP* port = nullptr;  // null once the port is gone

  bool Look(bool actionEnds) override {
    std::lock_guard lock(mutex);
    if (!port) return false;
    // A connect begun for a send that did not come in the action is not waited for.
    if (actionEnds && port->IsConnecting()) port->Disconnect();
    return port->Settle(actionEnds ? LOOK::kFinal : LOOK::kAfterPause);
  }
};

CTCP::CTCP(TCP_TIMING timing) : timing_(timing), watch_(std::make_shared<WATCH>()) { watch_->port = this; }

CTCP::~CTCP() {
  std::lock_guard lock(watch_->mutex);
  watch_->port = nullptr;
  // The device is no longer driven through the port: its line is not told.
  LetGo({"the matrix's link was let go before the matrix acknowledged them", "矩阵链路已释放，矩阵未确认收到命令"},
        false);
}

std::string CTCP::LinkName() const { return "TCP://" + Dotted(peerAddress_) + ":" + std::to_string(peerPort_); }

bool CTCP::Open(const std::string& controlString) {
  const NET_PEER peer = ParseNetPeer(controlString);
  std::lock_guard lock(watch_->mutex);
  host_ = peer.host;
  port_ = peer.port;
  if (peer.port == 0 || peer.address == 0) return false;
  if (peer.address == peerAddress_ && peer.port == peerPort_) return false;
  LetGo({"the matrix's address changed before the matrix acknowledged them", "矩阵地址已更改，矩阵未确认收到命令"});
  peerAddress_ = peer.address;
  peerPort_ = peer.port;
  connectFailureReported_ = false;
  return false;
}

void CTCP::Reach() {
  platform::DeviceAction* action = platform::DeviceAction::Current();
  if (!action || DevCtrlIsOffline()) return;
  std::lock_guard lock(watch_->mutex);
  if (peerAddress_ == 0 || peerPort_ == 0 || action->Over() || action->IsLinkDown(LinkName())) return;
  if (IsConnecting() && reachedFor_ == action->Id()) return;
  // A kept connection that the matrix closed meanwhile (many close one left idle) is made anew with the others; one
  // that carries commands of the action is looked at by their sends.
  if (written_.empty()) Settle(LOOK::kBeforeWrite);
  if (IsConnected()) {
    // One that stands is asked whether the matrix is still there, as the others' connects go on (a rack switched off
    // takes the kept connections with it and tells nothing).
    if (!written_.empty() || probedFor_ == action->Id() || !stream_.Probe()) return;
    probedFor_ = action->Id();
    probed_ = Clock::now();
    return;
  }
  // A connect the system refuses at once is tried again, and told, by the send.
  if (!stream_.BeginConnect(peerAddress_, peerPort_).Ok()) return;
  reachedFor_ = action->Id();
  reached_ = Clock::now();
  platform::WatchDeviceSends(watch_);
}

bool CTCP::Connect(platform::DeviceAction& action) {
  if (DevCtrlIsOffline() || peerAddress_ == 0 || peerPort_ == 0) return false;
  const std::string link = LinkName();
  // A connect begun for this action together with the others goes on: its allowance counts from then.
  const bool reached = IsConnecting() && reachedFor_ == action.Id();
  reachedFor_ = 0;
  const Clock::time_point began = reached ? reached_ : Clock::now();
  platform::LINK_RESULT result = reached ? platform::LINK_RESULT{} : stream_.BeginConnect(peerAddress_, peerPort_);
  platform::FAILED_WAIT failure;
  {
    const platform::DeviceWait wait(timing_.connect, began);
    if (result.Ok()) result = FinishConnect(wait.End());
    if (!result.Ok()) failure = platform::JudgeFailedWait(result, wait, link);
  }
  if (result.Ok()) {
    ++connections_;
    carried_ = false;
    spoke_ = false;
    earlierMayStand_ = stream_.EarlierMayStand();
    connectFailureReported_ = false;
    return true;
  }
  if (!failure.blame) {
    // The action's time ended the wait, not the matrix's allowance: the operator hears that (the stop tells nothing).
    if (result.status == LINK_STATUS::kTimeout) {
      const WORDS why = ActionTimeWords(action);
      platform::DebugOutput("\nmatrix link: the connect to " + link + " was cut short: " + why.en + ".\n");
      TellCommandsNotSent(1, why);
    }
    return false;
  }
  // A matrix that takes no connection is not tried again in the action, however its connect failed.
  action.SetLinkDown(link);
  const WORDS why = Why(result);
  TellDevice(link, platform::DeviceFault::kCannotConnect, why);
  // Once until a connection is made again: every action tries an unreachable matrix afresh.
  if (!connectFailureReported_) {
    platform::DebugOutput("\nmatrix link: no connection to " + Dotted(peerAddress_) + ":" + std::to_string(peerPort_) +
                          ": " + why.en + "\n");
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

platform::LINK_RESULT CTCP::WaitAcknowledged(Clock::time_point deadline) { return stream_.WaitAcknowledged(deadline); }

platform::LINK_RESULT CTCP::FinishConnect(Clock::time_point deadline) { return stream_.FinishConnect(deadline); }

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
      Written(bytes, std::move(told), false, platform::PacedCommand::Current());
      return true;
    }
    // The stop came before any of it went: the connection stands.
    if (!failure.closePort) return false;
    const bool foundClosed = failure.blame && FoundClosed(result);
    // Seen before the look settles what the connection carried.
    const WORDS why = WriteWhy(result);
    // Closed by the peer: what was written before on the connection goes once more when it was lost.
    if (foundClosed) Settle(LOOK::kBeforeWrite);
    // Part of a command may have gone: the next one starts on a new connection.
    if (connections_ == connection) LetGo(why);
    if (!failure.blame) return false;
    if (foundClosed && result.count == 0 && std::exchange(reused, false)) continue;
    if (foundClosed && result.count > 0) {
      // What went of it may have arrived: it does not go again, lest that part come twice.
      const std::string went = std::to_string(result.count), all = std::to_string(bytes.size());
      TellLost(1,
               {"the connection closed after " + went + " of its " + all + " bytes went",
                "连接在命令的 " + all + " 字节中发出 " + went + " 字节后关闭"},
               true);
      return false;
    }
    TellCommandsNotSent(1, why);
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

void CTCP::Written(std::span<const std::uint8_t> bytes, SENT_TELLER told, bool again,
                   platform::COMMAND_PACING pacing) {
  written_.push_back({{bytes.begin(), bytes.end()}, std::move(told), again, FaultsTold(), std::move(pacing),
                      stream_.Written(), Clock::now()});
  platform::WatchDeviceSends(watch_);
}

bool CTCP::Settle(LOOK when, const WORDS& why, bool tellOperator) {
  if (!IsConnected()) return false;
  const bool last = when == LOOK::kFinal || when == LOOK::kLetGo;
  // Why what the matrix's kernel has not acknowledged is lost when the connection stands at the last look.
  const WORDS unacknowledged = when == LOOK::kFinal ? AwaitAcknowledgement() : why;
  const platform::PEER_LOOK look = stream_.Look();
  // What the matrix sends vouches for no command: a matrix greets, says it is busy, echoes, answers in pieces, and
  // may then throw away what it had not read. Only how the connection ends tells; what it sent tells only why.
  spoke_ = spoke_ || look.answered;
  using END = platform::PEER_LOOK::END;
  if (look.end == END::kOpen && !last) return false;
  // Of a connection that stands at the last look, or that the matrix closed in order, what its kernel acknowledged
  // arrived: it read what had reached it. A reset, or a close that refused what came, takes back all it carried.
  const bool vouches = look.end == END::kOpen || look.end == END::kClosed;
  const std::uint64_t acknowledged = stream_.Written() - stream_.Unacknowledged();
  const WORDS lostWhy = look.end == END::kOpen ? unacknowledged : LostWhy(look.end);
  std::vector<WRITTEN> arrived = std::exchange(written_, {});
  const auto cut = vouches ? std::ranges::find_if(arrived, [&](const WRITTEN& c) { return c.end > acknowledged; })
                           : arrived.begin();
  std::vector<WRITTEN> lost(std::make_move_iterator(cut), std::make_move_iterator(arrived.end()));
  arrived.erase(cut, arrived.end());
  const bool stands = look.end == END::kOpen && lost.empty();
  // Closed with a reset when the matrix acknowledged not all: nothing told lost reaches it later.
  if (!stands) Disconnect();
  // A copy goes on a connection of its own, and one that carried nothing (no command is known to arrive on a
  // connection before it closes in order or the action ends): lost again, the matrix takes no command now, and the
  // rest of the action neither waits for it nor spends its pauses on it.
  if (std::ranges::any_of(lost, &WRITTEN::again)) {
    if (platform::DeviceAction* action = platform::DeviceAction::Current()) action->SetLinkDown(LinkName());
  }
  // The losses first: a fault they tell is newer than what the arrivals say of the link.
  bool again = false;
  if (last || when == LOOK::kBeforeCopy) {
    NotSent(lost, lostWhy, tellOperator);
  } else {
    again = SendAgain(std::move(lost), lostWhy);
  }
  if (stands && !arrived.empty()) carried_ = true;
  Arrived(arrived);
  return again;
}

Clock::time_point CTCP::AnswerOwedSince() const {
  const Clock::time_point written = written_.empty() ? Clock::now() : written_.back().at;
  const platform::DeviceAction* action = platform::DeviceAction::Current();
  if (action && probedFor_ == action->Id() && stream_.ProbeUnanswered()) return std::min(written, probed_);
  return written;
}

WORDS CTCP::AwaitAcknowledgement() {
  if (written_.empty() || stream_.Unacknowledged() == 0) return {};
  platform::LINK_RESULT result;
  bool cutByAction = false;
  {
    // Counted from then, not from the action's end: the waits before it (other matrices' connects, pauses) may have
    // used the allowance already.
    const platform::DeviceWait wait(timing_.acknowledge, AnswerOwedSince());
    result = WaitAcknowledged(wait.End());
    cutByAction = wait.CutByAction();
  }
  if (result.status != LINK_STATUS::kTimeout) return {};
  platform::DeviceAction* action = platform::DeviceAction::Current();
  // Another device used the action's time: the matrix is not to blame.
  if (cutByAction && action) return ActionTimeWords(*action);
  if (action) action->SetLinkDown(LinkName());
  const WORDS time = Duration(timing_.acknowledge);
  return {"the matrix did not acknowledge them within " + time.en + ": is it switched on and cabled?",
          "矩阵在 " + time.zh + "内未确认收到命令：请检查矩阵是否开机、网线是否连接"};
}

WORDS CTCP::WriteWhy(const platform::LINK_RESULT& result) const {
  // The matrix closed the connection before it took any of the command: what the operator needs is that, not the
  // system's words for the write. A connection that carried commands was reset with them.
  if (FoundClosed(result) && result.count == 0) {
    return LostWhy(written_.empty() ? platform::PEER_LOOK::END::kClosedUnread : platform::PEER_LOOK::END::kReset);
  }
  return Why(result);
}

WORDS CTCP::LostWhy(platform::PEER_LOOK::END end) const {
  if (end == platform::PEER_LOOK::END::kClosed) {
    return {"the matrix closed the connection before it acknowledged them", "矩阵未确认收到命令就关闭了连接"};
  }
  if (carried_) return {"the matrix reset the connection before reading it", "矩阵未读取命令就重置了连接"};
  // A matrix that reads one command and closes throws away a second that came before its close: only a connection
  // that carried more than one command may have been closed so.
  const WORDS orOneCommand = written_.size() > 1 ? kOrOneCommand : WORDS{};
  // The system did not let this connection end the earlier one, lost with the cable, at the matrix.
  const WORDS holder = WORDS{"another control client may be holding it", "可能有其他控制端占用该矩阵"} +
                       (earlierMayStand_ ? kOrEarlierConnection : WORDS{});
  if (end == platform::PEER_LOOK::END::kReset && !spoke_) {
    return WORDS{"the matrix reset the connection before answering; ", "矩阵未应答就重置了连接，"} + holder + orOneCommand;
  }
  return WORDS{"the matrix closes new connections at once (", "矩阵立即关闭新连接（"} + holder + WORDS{")", "）"} +
         orOneCommand;
}

bool CTCP::SendAgain(std::vector<WRITTEN> lost, const WORDS& why) {
  auto action = DevCtrlAction();
  const std::string link = LinkName();
  std::vector<WRITTEN> notSent, beyondBound;
  bool tellOperator = true;
  bool again = false;
  for (WRITTEN& command : lost) {
    // As before a first sending: a connection that the matrix closed in order settles the copies it carried, and
    // this one goes on a new connection.
    Settle(LOOK::kBeforeCopy);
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
      const WORDS writeWhy = WriteWhy(result);
      if (failure.closePort && connections_ == connection) LetGo(writeWhy);
      if (failure.blame) {
        tellOperator = false;
        TellCommandsNotSent(1, writeWhy);
      }
      notSent.push_back(std::move(command));
      continue;
    }
    Written(command.bytes, std::move(command.told), true, pacing);
    again = true;
    if (pacing.switchPausesLeft) *pacing.switchPausesLeft -= pacing.pause;
    // As on its first sending: the matrix may take the next command only after it. The stop ends the pause, and
    // then nothing more goes.
    if (pacing.pause > decltype(pacing.pause)::zero()) platform::DeviceStop().Pause(pacing.pause);
  }
  NotSent(notSent, why, tellOperator);
  NotSent(beyondBound,
          why + WORDS{"; once more, its pause would take its switch's pauses beyond their bound",
                      "；重发时其间隔会使本次切换的间隔总和超出上限"},
          tellOperator);
  return again;
}

void CTCP::Arrived(std::vector<WRITTEN>& commands) {
  if (commands.empty()) return;
  // A fault told since the last of them was written is newer than what their arrival says.
  const bool works = commands.back().faults == FaultsTold();
  for (WRITTEN& command : commands) {
    if (command.told) command.told(true);
  }
  commands.clear();
  if (works) TellDevice(LinkName(), platform::DeviceFault::kNone);
}

void CTCP::NotSent(std::vector<WRITTEN>& commands, const WORDS& why, bool tellOperator) {
  if (commands.empty()) return;
  for (WRITTEN& command : commands) {
    if (command.told) command.told(false);
  }
  TellLost(commands.size(), why, tellOperator);
  commands.clear();
}

void CTCP::TellLost(std::size_t count, const WORDS& why, bool tellOperator) {
  // The program or the action stops: nothing is told of the device.
  if (platform::DeviceStop().IsSet()) return;
  platform::DebugOutput("\n" + LinkName() + ": " + CommandCount(count).en + " not sent: " + why.en + ".\n");
  if (tellOperator) TellCommandsNotSent(count, why);
}

void CTCP::LetGo(const WORDS& why, bool tellOperator) {
  Settle(LOOK::kLetGo, why, tellOperator);
  Disconnect();
}
