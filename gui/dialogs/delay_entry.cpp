/*
 * Converts delays between milliseconds, readable text and a count with a unit, and runs the two
 * controls that hold such an entry. InitDelayControls goes through DelayEntryFrom to fill them and
 * ReadDelay goes through DelayFromEntry to read them. Both directions use the same unit table,
 * whose positions are also the positions in the drop-down list.
 */
#include "gui/dialogs/delay_entry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <array>
#include <charconv>

#include "gui/dialogs/dialog_parts.h"
#include "gui/ui_text.h"

namespace {

struct DELAY_UNIT {
  UI_TEXT_PAIR text;
  std::uint32_t ms;
};
// The order must stay ascending: the index is the list position, and DelayEntryFrom searches from
// the end for the largest unit.
constexpr std::array<DELAY_UNIT, kDelayUnitCount> kDelayUnits{{
    {{"秒", "Sec."}, 1000},
    {{"分", "Min."}, 60000},
    {{"时", "Hour"}, 3600000},
    {{"日", "Day"}, 86400000},
}};

void AppendDelayPiece(std::string& text, std::uint32_t value, const UI_TEXT_PAIR& unit, std::string_view language) {
  text += std::to_string(value);
  text += PickUiText(unit, language);
  text += ' ';
}

}  // namespace

// Splits off one unit after another and carries on with the remainder. 90061000 ms are 90061 s: 1
// day leaves 3661, 1 hour leaves 61, 1 minute leaves 1, giving "1Day 1Hour 1Min. 1Sec. " in
// English, trailing blank included.
std::string DelayText(std::uint32_t milliseconds, std::string_view language) {
  std::string text;
  std::uint32_t s = milliseconds / 1000;
  if (const std::uint32_t days = s / 86400; days > 0) {
    AppendDelayPiece(text, days, {"日", "Day"}, language);
    s %= 86400;
  }
  if (s == 0) return text;
  if (const std::uint32_t hours = s / 3600; hours > 0) {
    AppendDelayPiece(text, hours, {"小时", "Hour"}, language);
    s %= 3600;
  }
  if (s == 0) return text;
  if (const std::uint32_t minutes = s / 60; minutes > 0) {
    AppendDelayPiece(text, minutes, {"分", "Min."}, language);
    s %= 60;
  }
  if (s > 0) AppendDelayPiece(text, s, {"秒", "Sec."}, language);
  return text;
}

std::uint32_t DelayUnitMs(int unitIndex) {
  return unitIndex >= 0 && unitIndex < kDelayUnitCount ? kDelayUnits[static_cast<std::size_t>(unitIndex)].ms : 1000;
}

const char* DelayUnitText(int unitIndex, std::string_view language) {
  const int index = unitIndex >= 0 && unitIndex < kDelayUnitCount ? unitIndex : 0;
  return PickUiText(kDelayUnits[static_cast<std::size_t>(index)].text, language);
}

DELAY_ENTRY_VALUE DelayEntryFrom(std::uint32_t milliseconds) {
  const std::uint32_t value = milliseconds == 0 ? kDefaultDelayMs : milliseconds;
  for (int unit = kDelayUnitCount - 1; unit > 0; --unit) {
    // 90000 ms hold no day and no hour but one minute, so the entry becomes 1 minute and the other
    // 30 seconds are lost. Reading that entry back gives 60000.
    if (value / DelayUnitMs(unit) >= 1) return {value / DelayUnitMs(unit), unit};
  }
  return {value / DelayUnitMs(0), 0};
}

std::optional<std::uint32_t> DelayFromEntry(std::string_view countText, int unitIndex) {
  const std::string digits = TrimmedText(countText);
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // On overflow from_chars still runs past all the digits, so an end at the end of the text means
  // a pure number too large for 64 bits. That is refused as too long, whereas "12x" or an empty
  // text falls to the next line and counts as 0.
  if (error == std::errc::result_out_of_range && end == digits.data() + digits.size()) return std::nullopt;
  if (error != std::errc{} || end != digits.data() + digits.size()) return 0u;
  const std::uint64_t unit = DelayUnitMs(unitIndex);
  // Dividing the limit avoids multiplying first, which could overflow even 64 bits. For days,
  // 4294967295 / 86400000 is 49, so 49 days pass and 50 are refused.
  if (count > kMaxDelayMs / unit) return std::nullopt;
  return static_cast<std::uint32_t>(count * unit);
}

void CZEMBSetDelay::InitDelayControls(QLineEdit* count, QComboBox* unit, std::uint32_t value,
                                      std::string_view language) {
  count_ = count;
  unit_ = unit;
  // Clearing first keeps the units from doubling if the controls are set up again.
  unit_->clear();
  for (int i = 0; i < kDelayUnitCount; ++i) unit_->addItem(QString::fromUtf8(DelayUnitText(i, language)));
  unit_->setCurrentIndex(0);
  // Digits only, typed or pasted; ten digits cover every delay a step holds.
  count_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), count_));
  count_->setMaxLength(10);
  const DELAY_ENTRY_VALUE entry = DelayEntryFrom(value);
  count_->setText(QString::number(entry.count));
  unit_->setCurrentIndex(entry.unit);
}

std::optional<std::uint32_t> CZEMBSetDelay::ReadDelay() const {
  // Without controls the delay reads as 0, not as too long.
  if (!count_ || !unit_) return 0u;
  return DelayFromEntry(count_->text().toStdString(), unit_->currentIndex());
}

const char* DelayTooLongText(std::string_view language) {
  return PickUiText({"延时时间超出范围！", "The delay is too long!"}, language);
}
