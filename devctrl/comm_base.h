#pragma once
// A comm port of the default controller: the link that carries a matrix's command bytes (local serial
// port, TCP connection or UDP datagrams), chosen by the device's control string.
//
// What an operator action (platform/device_action.h) lost of the commands meant for the matrix stands on its
// line once the action is over, counted against the commands the action meant for it, with the newest reason
// among the action's losses and the link's faults ("6 of 16 commands not sent: ..."): a command that goes in the
// same action takes none of it back, the next action's first does, and says then that what was not sent may
// still be missing. The line changes once an action, at its end, to what the action left: the operator's window
// and standard error get the action's line, not each step of its count.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "devctrl/action_loss.h"
#include "platform/device_notice.h"
#include "platform/words.h"

class CCommBase {
 public:
  CCommBase();
  // A fault still told for the port is withdrawn: the device is no longer driven through it.
  virtual ~CCommBase();
  // The matrix the port carries commands for: its faults are told to the operator under its OID. A port
  // of no device tells nothing. A fault told before is taken back, as the port is opened afresh; but what the
  // operator action under way lost of the same device's commands is still told at its end.
  void SetDeviceOid(std::string oid);
  // Takes the port's settings from the whole control string and opens the link as far as its kind does.
  virtual bool Open(const std::string& controlString) = 0;
  // What became of the bytes of one send, heard once: whether they reached the device, as far as its link can
  // tell.
  using SENT_TELLER = std::function<void(bool sent)>;
  // Writes the bytes; true when every byte went.
  bool Send(std::span<const std::uint8_t> bytes) { return Send(bytes, {}); }
  // The same; told (when given) hears what became of them: at once, or, for a link that can tell only once time
  // has passed (TCP), after the pauses of the operator action that follow the write, at the latest at its end.
  virtual bool Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) = 0;
  // Begins, without waiting, what a send in the operator action under way will wait for first (a TCP connect), so
  // that the devices an action drives are waited for together; nothing for a link that opens at once.
  virtual void Reach() {}
  // The host of a network port; empty for a serial port.
  virtual const std::string& GetAddress() const = 0;
  // The link as its faults name it ("COM3", "TCP://10.0.0.5:4001"); empty for a port of no link.
  virtual std::string LinkName() const { return {}; }
  // Tells that a whole switch or release (what: "a switch", "a release") meant for the device was not sent, and
  // why (the link itself may work): counted with the operator action's commands ("a switch was not sent: why",
  // "3 of 6 commands and a switch not sent: why").
  void TellSwitchNotSent(const platform::WORDS& what, const platform::WORDS& why);
  // The same for count commands lost for why. In an operator action whose commands are counted, told with its
  // count ("6 of 16 commands not sent: why") once some are counted not sent, at once or when their tellers hear
  // of it; else with count ("1 command not sent: why").
  void TellCommandsNotSent(std::size_t count, const platform::WORDS& why);
  // Counts count commands meant for the device in the operator action of the id (DeviceAction::Id), before
  // they go.
  void CountCommands(std::uint64_t action, std::size_t count);
  // Counts count of them as not sent: told so, or cut with the rest of their switch.
  void CountNotSent(std::uint64_t action, std::size_t count);
  // Once opened anew: the line that says the device works again at a link other than the port's present one (its
  // address or port changed) goes, as the device is no longer driven there.
  void WithdrawOtherLinks();

 protected:
  // A fault of the link at port ("COM3", "TCP://10.0.0.5:4001"), or kNone once it works: not while the
  // operator action under way lost commands to the device. The operator action's commands lost so far are told
  // with the fault as their reason.
  void TellDevice(const std::string& port, platform::DeviceFault fault, const platform::WORDS& detail = {});
  // Faults told so far: bytes found to have arrived later than a fault was told tell no working again.
  std::uint64_t FaultsTold();

 private:
  // A notice that waits for the end of the operator action it was told in.
  struct HELD_NOTICE {
    std::uint64_t action = 0;
    std::string port;
    platform::DeviceFault fault = platform::DeviceFault::kNone;
    platform::WORDS detail;
  };
  // Reaches the port from the end of an action on any thread, for as long as the port lives.
  struct ACTION_END {
    std::mutex mutex;
    CCommBase* port = nullptr;
  };

  void TakeBackFault();
  // Under toldMutex_: notes the fault (or kNone) about to be told at port; false when it is not to be told (a
  // port of no device, or kNone in an operator action that told commands not sent).
  bool Noted(const std::string& port, platform::DeviceFault fault);
  // Under toldMutex_: the port of the device's line from now on (none: the device works), the line of the one
  // before withdrawn.
  void MoveLine(const std::string& port, bool fault);
  // Under toldMutex_: the one way into what an operator action (0: none) lost of the device's commands. Notes it
  // and, once something is lost and why is known, tells the line, which names the advice of its working again;
  // false when there is no line to tell yet.
  bool Lose(std::uint64_t action, const LOSS_NOTE& note);
  // Under toldMutex_: tells the notice at once, or a fault told in an operator action when the action ends.
  void Tell(const std::string& port, platform::DeviceFault fault, platform::WORDS detail);
  // Under toldMutex_.
  void Report(const std::string& port, platform::DeviceFault fault, const platform::WORDS& detail);
  // Tells the notice the action of the id left, when it is still to be told.
  void ActionEnded(std::uint64_t action);

  std::mutex toldMutex_;
  std::string deviceOid_;
  std::string toldPort_;  // the port of the fault told last, until it works again
  std::string worksPort_;  // the port of the line told last that says the device works again
  std::uint64_t faultsTold_ = 0;
  CActionLoss loss_;
  bool missed_ = false;       // commands were told not sent since the device last worked
  std::uint64_t lostIn_ = 0;  // the operator action they were last told not sent in
  std::optional<HELD_NOTICE> held_;
  std::uint64_t endHeardFor_ = 0;  // the action whose end the port hears
  const std::shared_ptr<ACTION_END> actionEnd_;
};
