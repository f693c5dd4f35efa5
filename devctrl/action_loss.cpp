/*
 * Adds up what one operator action lost of its device commands and words it as a single line in
 * two languages. Note gathers counts and the newest reason; Line builds both languages side by
 * side from them without changing the state.
 */
#include "devctrl/action_loss.h"

#include <chrono>
#include <string>

#include "platform/device_action.h"

using platform::WORDS;

WORDS CommandCount(std::size_t count) {
  const std::string n = std::to_string(count);
  return {n + (count == 1 ? " command" : " commands"), n + " 条命令"};
}

WORDS ActionTimeWords(const platform::DeviceAction& action) {
  const std::string ms = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(action.Time()).count());
  return {"the operator action's device time of " + ms + " ms is used up", "本次操作的设备等待时间（" + ms + " 毫秒）已用完"};
}

void CActionLoss::Note(std::uint64_t action, const LOSS_NOTE& note) {
  // Clears the words along with the counts, so an earlier action's reason is not told for this
  // one.
  if (action != action_ || action == 0) *this = {};
  action_ = action;
  commands_ += note.commands;
  notSent_ += note.notSent;
  switchesNotSent_ += note.switchesNotSent;
  if (!note.switchWord.empty()) switchWord_ = note.switchWord;
  if (!note.why.empty()) why_ = note.why;
}

WORDS CActionLoss::Line() const {
  if (why_.empty() || (notSent_ == 0 && switchesNotSent_ == 0)) return {};
  WORDS lost;
  if (notSent_ > 0) {
    // Of the action's own count; a loss the action did not count is told as it is.
    if (commands_ > 0) {
      // The languages order the counts differently: 6 of 16 is "6 of " then "16 commands", but "16
      // 条命令中 " then "6 条".
      lost = WORDS{std::to_string(notSent_) + " of ", CommandCount(commands_).zh + "中 "} +
             WORDS{CommandCount(commands_).en, std::to_string(notSent_) + " 条"};
    } else {
      lost = CommandCount(notSent_);
    }
  }
  if (switchesNotSent_ > 0) {
    if (notSent_ > 0) lost = lost + WORDS{" and ", "及 "};
    const std::string n = std::to_string(switchesNotSent_);
    lost = lost + (switchesNotSent_ == 1 ? switchWord_ : WORDS{n + " switches", n + " 次切换"});
    // Only a line of switches alone takes a verb: "2 switches were not sent".
    if (notSent_ == 0) lost = lost + WORDS{switchesNotSent_ == 1 ? " was" : " were", ""};
  }
  return lost + WORDS{" not sent: ", "未发送："} + why_;
}
