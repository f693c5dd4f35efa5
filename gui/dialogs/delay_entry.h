#pragma once
// Delays of plan steps as the operator reads and enters them: the text shown for a count of milliseconds,
// and the count-and-unit entry (an edit for the count, a drop-down list of units) that the plan dialog and
// the delay dialog share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QComboBox;
class QLineEdit;

// A step's delay as stored: milliseconds, all 32 bits used. The largest value waits until the plan stops.
inline constexpr std::uint64_t kMaxDelayMs = 0xFFFFFFFFu;
// What the entry shows when it is given no delay: 3 minutes.
inline constexpr std::uint32_t kDefaultDelayMs = 180000;

// "%d日 ", "%d小时 ", "%d分 ", "%d秒 " (English "Day", "Hour", "Min.", "Sec."), each piece followed by a
// blank, zero pieces left out, the milliseconds below a second dropped: under 1000 ms gives "".
std::string DelayText(std::uint32_t milliseconds, std::string_view language);

// The entry's units, in list order: seconds, minutes, hours, days.
inline constexpr int kDelayUnitCount = 4;
std::uint32_t DelayUnitMs(int unitIndex);  // any index out of the list counts as seconds
const char* DelayUnitText(int unitIndex, std::string_view language);

struct DELAY_ENTRY_VALUE {
  std::uint32_t count = 0;
  int unit = 0;
  friend bool operator==(const DELAY_ENTRY_VALUE&, const DELAY_ENTRY_VALUE&) = default;
};
// The largest unit of which the delay (0: the default delay) holds at least one; the rest is dropped.
DELAY_ENTRY_VALUE DelayEntryFrom(std::uint32_t milliseconds);

// The delay of an entered count and unit. A count that is not a number counts as 0. Computed in 64 bits:
// a delay beyond what a step holds is refused (nullopt) rather than wrapped round.
std::optional<std::uint32_t> DelayFromEntry(std::string_view countText, int unitIndex);

// The entry's two controls, made by the dialog that shows them.
class CZEMBSetDelay {
 public:
  // Fills the unit list, lets the count take digits only and shows value (0: the default delay).
  void InitDelayControls(QLineEdit* count, QComboBox* unit, std::uint32_t value, std::string_view language);
  // The delay the controls hold; nullopt when it is beyond what a step holds.
  std::optional<std::uint32_t> ReadDelay() const;

 private:
  QLineEdit* count_ = nullptr;
  QComboBox* unit_ = nullptr;
};

// "延时时间超出范围！"/"The delay is too long!"
const char* DelayTooLongText(std::string_view language);
