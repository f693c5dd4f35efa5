#pragma once
// The default controller's TCP port ("TCP://192.168.1.20:4001"). It connects when first used (never at
// open: a matrix that takes no connection holds nobody until a switch needs it), again at the next send after
// a failure, and sends in chunks of at most 4096 bytes. Every wait is bounded by its own allowance and by the
// operator action it serves (platform/device_action.h), and a failed one is judged as on every link
// (platform::JudgeFailedWait): a connect that fails or times out, or a write that times out, fails the rest of
// that action's sends to the link at once. A connect that the action's time cuts short is told as such. The
// connects of the matrices an action is about to drive are begun together, and their kept connections probed
// (Reach), each wait bounded by its allowance from then: matrices that do not answer (a rack switched off) hold the
// action for one allowance, not one each.
//
// What the kernel took is not yet what the matrix read: a matrix that serves one control client at a time
// accepts a new connection and closes it at once, and one that reads a command, answers and closes reads no more;
// their kernels throw away what came meanwhile. A matrix that went away under a kept connection (its cable out,
// switched off) takes the writes into the kernel's queue and acknowledges nothing, and no close or reset comes.
// What a matrix sends vouches for no command (it may greet, say it is busy, echo, answer in pieces, and then throw
// away what it had not read): a command is told sent only once the matrix's kernel acknowledged all of its bytes
// and the connection closed in order after that or the operator action ended with it standing. At the action's end
// what is unacknowledged is waited for within an allowance from when the matrix owed an answer: its last command's
// write, or, on a kept connection, the probe the action's beginning sent (Reach), when nothing came since; so a
// matrix gone with others (a rack switched off) is found out while their connects and other waits go on, and a
// matrix's last command keeps its whole allowance. What is still unacknowledged then is told not sent, the link is
// down for the rest of the action, and the connection is closed with a reset, so that nothing told not sent
// reaches the matrix when it comes back. A reset, or a close after
// which the matrix's kernel refused what came, tells every command written on the connection lost, answered or
// not; why is told as seen: a connection that carried commands before (one kept from an earlier action) was reset
// before the matrix read them; a new one that was reset without a byte from the matrix, before it answered;
// another new one, closed at once; where the connection carried more than one command, also that the matrix may
// take one command a connection; and where it could not end an earlier one that the matrix may still hold
// (platform::TcpStream), also that. The connection is looked at before each command and each copy, after each
// pause of the action and at its end (platform::DeviceSendWatch), so a matrix that behaves waits no longer: a lost
// command goes once more, whole, on a new connection (before the next command, or after the pause), followed by
// the pause its sender gave it (platform::PacedCommand), charged to its switch's pauses: one whose pause would take
// them beyond their bound is told as not sent. One lost again, or found lost at the action's end, is told as not
// sent; as a copy goes on a connection of its own, which carried nothing, one lost again puts the link down for the
// rest of the action (the matrix takes no command now). A command that finds a kept connection closed as it is
// written goes once more on a new one when none of it was taken; one cut part-way is told as not sent, lest part
// of it come twice. A connection let go otherwise (a failed write, another address, the port's end) tells sent only
// what was acknowledged. A peer that resets never raises SIGPIPE. An open connection holds one descriptor.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devctrl/comm_base.h"
#include "platform/byte_link.h"
#include "platform/device_action.h"
#include "platform/tcp_stream.h"

inline constexpr std::size_t kTcpChunkBytes = 4096;

struct TCP_TIMING {
  std::chrono::milliseconds connect{2000};    // one connection attempt
  std::chrono::milliseconds send{3000};       // the whole of one Send
  std::chrono::milliseconds busyRetry{100};   // pause before a send the system refused for want of buffers
  // What the action's end waits for the matrix's kernel to acknowledge what was written: a matrix that is there
  // acknowledges within a round trip, or a delayed acknowledgement's 40-200 ms.
  std::chrono::milliseconds acknowledge{2000};
};

class CTCP : public CCommBase {
 public:
  explicit CTCP(TCP_TIMING timing = {});
  // What was written and not yet settled is told sent when the matrix's kernel acknowledged it, else not sent.
  ~CTCP() override;
  // Takes host and port from the string; a connection to another peer is closed. Connects nothing: false.
  bool Open(const std::string& controlString) override;
  // Connects first when needed (never in offline debugging); false when that fails, when a chunk fails or
  // the send time passes (the connection is then closed), and at once when the link failed before in the
  // same operator action, or the action's time is used up or the stop asked for. A kept connection that the
  // write finds closed or reset, having taken none of the bytes, is made again once, and the bytes sent on it.
  // True once the kernel took every byte; told hears later whether they arrived.
  using CCommBase::Send;
  bool Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) override;
  // Begins, without waiting, the connect that a send in the operator action under way will need (none when
  // connected, offline, or the link is down in the action); a send in the action finishes it within its
  // allowance from now. One the action did not use ends with it. A kept connection is probed instead
  // (platform::TcpStream::Probe): what is written on it later in the action is owed an answer from now when the
  // matrix does not answer the probe. Once an action: a second call changes nothing.
  void Reach() override;
  const std::string& GetAddress() const override { return host_; }
  std::string LinkName() const override;
  bool IsConnected() const { return stream_.IsOpen(); }
  bool IsConnecting() const { return stream_.IsConnecting(); }

 protected:
  // Sends the front of chunk (at most kTcpChunkBytes) before the deadline; the count sent.
  virtual platform::LINK_RESULT SendChunk(std::span<const std::uint8_t> chunk,
                                          std::chrono::steady_clock::time_point deadline);
  // Waits until the matrix's kernel acknowledged all that was written, by the deadline (platform::TcpStream).
  virtual platform::LINK_RESULT WaitAcknowledged(std::chrono::steady_clock::time_point deadline);
  // Waits for the connect under way, by the deadline (platform::TcpStream).
  virtual platform::LINK_RESULT FinishConnect(std::chrono::steady_clock::time_point deadline);

 private:
  struct WATCH;
  // A command the kernel took on the present connection, not yet known to have arrived.
  struct WRITTEN {
    std::vector<std::uint8_t> bytes;
    SENT_TELLER told;
    bool again = false;        // it went once more already
    std::uint64_t faults = 0;  // faults told of the port when it was written
    platform::COMMAND_PACING pacing;
    std::uint64_t end = 0;  // where its bytes end in the connection's stream
    std::chrono::steady_clock::time_point at;  // when its last bytes were written
  };
  // When the connection is looked at: a lost command goes once more before the next one and after a pause, never
  // before a copy (the copies lost are lost again), at the action's end or when the port lets the connection go.
  enum class LOOK { kBeforeWrite, kAfterPause, kBeforeCopy, kFinal, kLetGo };

  bool SendLocked(std::span<const std::uint8_t> bytes, SENT_TELLER& told, platform::DeviceAction& action);
  // False when no connection was made: a failure not due to the action's end is told, and puts the link down
  // for the rest of the action; one the action's time cut short is told as such (the stop's, not at all). Finishes
  // the connect begun for the action (Reach), or makes one.
  bool Connect(platform::DeviceAction& action);
  // Sends every byte within the send time: the count sent, or the failure as judged. A command that went whole is
  // written on the connection; told hears later what became of it.
  platform::LINK_RESULT SendAll(std::span<const std::uint8_t> bytes, platform::FAILED_WAIT& failure);
  void Written(std::span<const std::uint8_t> bytes, SENT_TELLER told, bool again, platform::COMMAND_PACING pacing);
  // Settles the written commands by what the connection shows (closing one that ended); true when some went
  // once more. Letting go, a connection that stands loses what was not acknowledged for why, told to the operator
  // when tellOperator.
  bool Settle(LOOK when, const platform::WORDS& why = {}, bool tellOperator = true);
  // At the action's end: waits for the matrix's kernel to acknowledge what was written, within its allowance from
  // when the matrix owed an answer (AnswerOwedSince). Why what is still unacknowledged then is lost (empty when all
  // was, or the stop came).
  platform::WORDS AwaitAcknowledgement();
  // Since when the matrix has owed an answer that did not come: the write of the last command, or the probe that the
  // action's beginning sent on the kept connection (Reach) when nothing has come from the matrix since.
  std::chrono::steady_clock::time_point AnswerOwedSince() const;
  // Sends the lost commands once more on a new connection, each followed by its pause; those that went once more
  // before, or cannot go, are told as not sent for why. True when some went.
  bool SendAgain(std::vector<WRITTEN> lost, const platform::WORDS& why);
  // Why the commands written on the present connection, which ended so, were lost, as far as what it showed tells.
  platform::WORDS LostWhy(platform::PEER_LOOK::END end) const;
  // Why a write failed: one that found the connection closed before any of it went, for what that showed.
  platform::WORDS WriteWhy(const platform::LINK_RESULT& result) const;
  void Arrived(std::vector<WRITTEN>& commands);
  void NotSent(std::vector<WRITTEN>& commands, const platform::WORDS& why, bool tellOperator);
  // Tells count commands not sent for why, in the debug log and (tellOperator) on the status line; nothing once
  // the stop of this thread's device waits was asked for.
  void TellLost(std::size_t count, const platform::WORDS& why, bool tellOperator);
  // Lets the connection go, settling what was written on it by a last look.
  void LetGo(const platform::WORDS& why, bool tellOperator = true);
  void Disconnect() { stream_.Close(); }

  TCP_TIMING timing_;
  platform::TcpStream stream_;
  std::string host_;
  std::uint16_t port_ = 0;
  std::uint32_t peerAddress_ = 0;  // of the connection, host byte order
  std::uint16_t peerPort_ = 0;
  bool connectFailureReported_ = false;
  std::uint64_t connections_ = 0;  // made so far
  // The connect under way, begun for the operator action of the id (Reach) at that time.
  std::uint64_t reachedFor_ = 0;
  std::chrono::steady_clock::time_point reached_;
  // The probe of the kept connection, sent for the operator action of the id (Reach) at that time.
  std::uint64_t probedFor_ = 0;
  std::chrono::steady_clock::time_point probed_;
  bool carried_ = false;           // a command is known to have arrived on the present connection
  bool spoke_ = false;             // the matrix sent bytes on the present connection
  bool earlierMayStand_ = false;   // the matrix may still hold an earlier connection that the present one could not end
  std::vector<WRITTEN> written_;   // on the present connection, in order
  // The action's handle on the port: it outlives the port, and guards the port's state against a look from the
  // action's thread while another thread sends.
  std::shared_ptr<WATCH> watch_;
};
