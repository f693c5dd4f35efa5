/*
 * Formats time points as UTC text and converts local date texts to UTC. Parsing runs in two
 * stages: ParseDateTime walks the trimmed text with a Reader and checks the field ranges, then
 * OleDateTextToSystemTime lets the C library apply the time zone. The caller's record is written
 * only after both stages have succeeded.
 */
#include "core/time_utils.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <sstream>

namespace {

struct DateTimeFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// A cursor over the text. Take and TakeAny move it only when they match, so a failed attempt can
// be followed by another at the same place.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ == text_.size(); }
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  std::optional<char> TakeAny(std::string_view set) {
    if (pos_ < text_.size() && set.find(text_[pos_]) != std::string_view::npos) return text_[pos_++];
    return std::nullopt;
  }
  // 1 to maxDigits ASCII digits.
  std::optional<int> Number(std::size_t maxDigits) {
    // Stops after maxDigits even if more digits follow; the leftover digit then fails the caller's
    // next check. With a limit of 4, "20210-1-1" reads 2021 and finds "0" where a separator must
    // be.
    std::size_t begin = pos_;
    while (pos_ < text_.size() && pos_ - begin < maxDigits && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    int value = 0;
    if (pos_ == begin || std::from_chars(text_.data() + begin, text_.data() + pos_, value).ec != std::errc()) {
      return std::nullopt;
    }
    return value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, since it indexes the table; ParseDateTime tests the month before it
  // calls this.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<DateTimeFields> ParseDateTime(std::string_view text) {
  Reader in(Trim(text));
  DateTimeFields f;
  auto year = in.Number(4);
  auto separator = in.TakeAny("-/.");
  if (!year || !separator) return std::nullopt;
  auto month = in.Number(2);
  // The second separator must equal the first, so "2021-03/05" is refused.
  if (!month || !in.Take(*separator)) return std::nullopt;
  auto day = in.Number(2);
  if (!day) return std::nullopt;
  f.year = *year;
  f.month = *month;
  f.day = *day;
  if (!in.AtEnd()) {
    // Anything after the day must be a full time: "2021-3-5T" fails because no hour follows.
    if (!in.TakeAny(" T")) return std::nullopt;
    while (in.Take(' ')) {
    }
    auto hour = in.Number(2);
    if (!hour || !in.Take(':')) return std::nullopt;
    auto minute = in.Number(2);
    if (!minute) return std::nullopt;
    f.hour = *hour;
    f.minute = *minute;
    if (in.Take(':')) {
      auto second = in.Number(2);
      if (!second) return std::nullopt;
      f.second = *second;
    }
    if (!in.AtEnd()) return std::nullopt;
  }
  // The order matters: the month is checked before DaysInMonth uses it.
  if (f.year < 100 || f.month < 1 || f.month > 12 || f.day < 1 || f.day > DaysInMonth(f.year, f.month) ||
      f.hour > 23 || f.minute > 59 || f.second > 59) {
    return std::nullopt;
  }
  return f;
}

}  // namespace

void FormatUtcTime(std::ostream& out, std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // floor rounds towards the past, also before 1970. One second before the epoch gives the day
  // 1969-12-31 and a remainder of 86399 seconds, printed as 23:59:59; truncation would give
  // 1970-01-01 and a negative time.
  auto day = floor<days>(when);
  year_month_day date(day);
  hh_mm_ss time(floor<seconds>(when - day));
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  out << text;
}

std::string GetUtcTimeText(std::chrono::system_clock::time_point when) {
  std::ostringstream text;
  FormatUtcTime(text, when);
  return text.str();
}

bool OleDateTextToSystemTime(std::tm& record, std::string_view text) {
  auto fields = ParseDateTime(text);
  if (!fields) return false;
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2.
  local.tm_year = fields->year - 1900;
  local.tm_mon = fields->month - 1;
  local.tm_mday = fields->day;
  local.tm_hour = fields->hour;
  local.tm_min = fields->minute;
  local.tm_sec = fields->second;
  local.tm_isdst = -1;  // let the time zone rules decide
  local.tm_wday = -1;   // mktime sets it on success; -1 alone is a valid result
  std::time_t utc = std::mktime(&local);
  std::tm converted{};
  // mktime returns -1 on failure but also for the last second before the epoch, so the weekday it
  // fills in is what tells them apart.
  if (local.tm_wday < 0 || !gmtime_r(&utc, &converted)) return false;
  record = converted;
  return true;
}
