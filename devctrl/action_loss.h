#pragma once
// What one operator action lost of the commands meant for a matrix, and the line that says so: counted against the
// commands the action meant for it, with whole switches not sent beside them, and the newest reason among its
// losses and its link's faults ("6 of 16 commands not sent: ...", "3 of 6 commands and a switch not sent: ...").
// Losses outside any action, or in one that counted no commands, are told as they come ("1 command not sent: ...").
#include <cstddef>
#include <cstdint>

#include "platform/words.h"

namespace platform {
class DeviceAction;
}

// One thing learnt of an action's commands to the device: each count adds to the action's, a reason replaces its
// newest.
struct LOSS_NOTE {
  std::size_t commands = 0;         // meant for the device, counted before they go
  std::size_t notSent = 0;          // of them
  std::size_t switchesNotSent = 0;  // whole switches or releases, of which no command was made
  platform::WORDS switchWord;       // "a switch" or "a release": the last of them
  platform::WORDS why;              // empty: no new reason
};

class CActionLoss {
 public:
  // Adds the note to the count of the action of the id (0: outside any), begun afresh for another action and for
  // each loss outside any.
  void Note(std::uint64_t action, const LOSS_NOTE& note);
  // The action counts its commands: their tellers count those not sent, and a reason alone is told with them.
  bool Counts(std::uint64_t action) const { return action_ == action && action != 0 && commands_ > 0; }
  // The action's line when it lost something and why is known; empty otherwise.
  platform::WORDS Line() const;
  std::uint64_t Action() const { return action_; }
  // The count stays, its reason goes: the device's fault was taken back.
  void ForgetReason() { why_ = {}; }

 private:
  std::uint64_t action_ = 0;
  std::size_t commands_ = 0;
  std::size_t notSent_ = 0;
  std::size_t switchesNotSent_ = 0;
  platform::WORDS switchWord_;
  platform::WORDS why_;
};

// "1 command", "16 commands".
platform::WORDS CommandCount(std::size_t count);
// Why nothing more is sent in the action: its waits have used its time.
platform::WORDS ActionTimeWords(const platform::DeviceAction& action);
