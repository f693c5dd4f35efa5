#pragma once
// One operator action's time with the devices (a drop, a move, a close, a scene, a plan's step): the waits for
// devices that may not answer (a connect, a write) add up to a bounded time, so that a device that went away
// holds the window the operator works in once and for a bounded while. Each such wait is charged what it took
// and may last no longer than what is left; once the time is used up, nothing more is sent in the action. A
// link that failed in the action is not waited for again in it. The pauses a device's own pacing asks for (the
// pauses between a matrix's commands, a switch delay, the units' pacing) are its protocol, not a wait for it:
// they are kept in full, within the bounds of each switch, and charge nothing. The stop ends waits and pauses
// at once. The next action starts afresh: a device that came back is driven again. A wait for what began before it
// (a connect begun together with others, the acknowledgement of what a TCP matrix was sent) counts its allowance from
// then, so that the waits for devices gone together (a rack switched off, a network switch down) overlap and hold the
// window once, not once each; at its end the links' last waits end within one allowance of the end's beginning.
//
// An action is a scope on the thread that drives the devices; a scope within one joins it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/byte_link.h"

namespace platform {

class StopLatch;

// What the waits of one action for devices that do not answer may add up to: five connect allowances of a
// matrix, or three write allowances of a line.
inline constexpr std::chrono::milliseconds kDeviceActionTime{10000};

class DeviceAction {
 public:
  using Clock = std::chrono::steady_clock;

  // Begins an action whose waits may add up to time and end at stop (the program's when null); within an
  // action under way on this thread, joins it: the arguments are then not used.
  explicit DeviceAction(Clock::duration time = kDeviceActionTime, const StopLatch* stop = nullptr);
  ~DeviceAction();
  DeviceAction(const DeviceAction&) = delete;
  DeviceAction& operator=(const DeviceAction&) = delete;

  // The action under way on this thread (the outermost scope); null outside any.
  static DeviceAction* Current();
  // Tells the action from every other of the program's run, also from one begun later at the same address; a
  // scope that joined an action has that action's.
  std::uint64_t Id() const { return root_->id_; }

  Clock::duration Time() const { return root_->time_; }
  // What its waits may still take; never below zero.
  Clock::duration Left() const;
  void Charge(Clock::duration waited) { root_->spent_ += waited; }
  const StopLatch& Stop() const { return *root_->stop_; }
  bool StopAsked() const;
  // Nothing more is to be sent in it: the stop was asked for or its time is used up.
  bool Over() const;

  // A link (named as its faults name it: "TCP://10.0.0.5:4001", "COM3") that failed to connect, or whose write
  // timed out, in this action: the rest of the action's commands to it fail at once.
  bool IsLinkDown(std::string_view link) const;
  void SetLinkDown(std::string_view link);
  // When its end began (its links' last looks, DeviceSendWatch); empty before.
  std::optional<Clock::time_point> EndBegan() const { return root_->endBegan_; }

 private:
  DeviceAction* const outer_;
  DeviceAction* root_;
  std::uint64_t id_ = 0;
  Clock::duration time_{};
  Clock::duration spent_{};
  const StopLatch* stop_ = nullptr;
  std::set<std::string, std::less<>> downLinks_;
  std::optional<Clock::time_point> endBegan_;
};

// One wait for a device on this thread: it may last its allowance, or what is left of the thread's action
// when that is less, and is charged to the action when it ends. At the action's end its allowance counts from
// when the end began: the waits there, one after another, end by one deadline.
class DeviceWait {
 public:
  using Clock = DeviceAction::Clock;
  explicit DeviceWait(Clock::duration allowance);
  // A wait for what began before it, at began (a connect begun together with others, the acknowledgement of bytes
  // written then): its allowance counts from then, and the action is charged only the wait.
  DeviceWait(Clock::duration allowance, Clock::time_point began);
  ~DeviceWait();
  DeviceWait(const DeviceWait&) = delete;
  DeviceWait& operator=(const DeviceWait&) = delete;

  Clock::time_point End() const { return end_; }
  // The wait must end before its allowance would: the action's time runs out first.
  bool CutByAction() const { return cutByAction_; }

 private:
  DeviceAction* const action_;
  const Clock::time_point start_;
  Clock::time_point end_;
  bool cutByAction_ = false;

  // Ends the wait when the action's time does, if that comes first.
  void CutToAction();
};

// The stop that this thread's device waits end at: its action's, else the program's.
const StopLatch& DeviceStop();
// Pauses for duration, as a device's pacing asks: in full, charged to no action, ended by the stop of this
// thread's device waits; false when the stop ended it. What its look sent once more gets its own pause and then
// the whole of this one again (a switch delay, the units' pacing: what follows the device's last command).
bool DevicePause(DeviceAction::Clock::duration duration);
// The same between one device's commands: what its look sent once more gets its own pause, which is all the
// next command needs, and this one is not kept again.
bool DeviceCommandPause(DeviceAction::Clock::duration duration);

// How the command being written on this thread is paced: the pause its sender keeps after it (a matrix
// script's nCmdDelay), and what the pauses of its switch may still add up to (null: no bound). A link that sends
// it once more keeps the same pause after the copy, and charges it to the same switch.
struct COMMAND_PACING {
  DeviceAction::Clock::duration pause{};
  std::shared_ptr<DeviceAction::Clock::duration> switchPausesLeft;
};
// The pacing of the commands written on this thread while it lives; a scope within one replaces it for its while.
class PacedCommand {
 public:
  explicit PacedCommand(COMMAND_PACING pacing);
  ~PacedCommand();
  PacedCommand(const PacedCommand&) = delete;
  PacedCommand& operator=(const PacedCommand&) = delete;
  // No pause and no bound outside any.
  static COMMAND_PACING Current();

 private:
  const PacedCommand* const outer_;
  const COMMAND_PACING pacing_;
};

// What a link (a matrix's TCP connection or serial line, a units' serial line) makes of a wait on it that ended
// before its bytes passed: one rule for every link.
struct FAILED_WAIT {
  bool closePort = false;  // part of a command may be on the port: the next command opens it afresh
  bool blame = false;      // the link is at fault: its fault is told
};
// Judges the failed result of the wait (not kOk), before the wait ends. The stop blames nothing, and closes the
// port only when part of the bytes went; the action's end, coming before the link's own allowance, blames
// nothing and closes the port; the link's own allowance passing blames the link and puts it down for the rest
// of this thread's action (it is not waited for again in it); any other failure blames it.
FAILED_WAIT JudgeFailedWait(const LINK_RESULT& result, const DeviceWait& wait, std::string_view link);

// A link whose sends show only once time has passed whether they arrived (a TCP command that a matrix closing
// new connections at once had its kernel throw away). It is looked at after each device pause of this thread's
// action (the pauses between a matrix's commands, the switch delay, the units' pacing) and at the action's end,
// so that a device that behaves waits no longer for it.
class DeviceSendWatch {
 public:
  virtual ~DeviceSendWatch() = default;
  // After a pause: settles what the pause showed; true when it sent something once more (each copy followed by
  // its own pause). At the action's end (actionEnds): settles everything, sending nothing.
  virtual bool Look(bool actionEnds) = 0;
};
// Has the watch looked at after the next device pauses of this thread's action and at its end, once each time
// however often it is given, for as long as it lives; outside any action, nothing.
void WatchDeviceSends(const std::shared_ptr<DeviceSendWatch>& watch);

// Has ended called once this thread's action ends, after every watch's look at its end (DeviceSendWatch): what
// the action left of a device is known only then. Outside any action, nothing.
void AtDeviceActionEnd(std::function<void()> ended);

}  // namespace platform
