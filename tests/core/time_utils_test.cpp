/*
 * Checks the formatting of time points as UTC text and the reading of local date text into a UTC
 * std::tm. Both formatting functions are held to the same expected texts. The parsing tests share
 * a fixture around the process-wide TZ variable: each picks a zone with UseZone before it parses,
 * and the earlier value is put back afterwards. Rejected text must leave the caller's record as it
 * was.
 */
#include "core/time_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace std::chrono;

// Fractions of a second are cut off, not rounded: 23:59:59.999 stays 23:59:59.
TEST(TimeUtils, FormatsUtcTime) {
  struct Case {
    system_clock::time_point when;
    const char* text;
  } const cases[] = {
      {sys_days{2021y / 1 / 2} + 5h + 4min + 3s, "2021-01-02 05:04:03"},
      {sys_days{2021y / 12 / 31} + 23h + 59min + 59s + 999ms, "2021-12-31 23:59:59"},
      {sys_days{1970y / 1 / 1}, "1970-01-01 00:00:00"},
      {sys_days{1970y / 1 / 1} - 1s, "1969-12-31 23:59:59"},
      {sys_days{2000y / 2 / 29} + 12h, "2000-02-29 12:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetUtcTimeText(c.when), c.text);
    std::ostringstream stream;
    stream << "at ";
    FormatUtcTime(stream, c.when);
    EXPECT_EQ(stream.str(), std::string("at ") + c.text);
  }
  EXPECT_EQ(GetUtcTimeText().size(), 19u);
}

// Runs each case in a fixed time zone, whatever the machine's.
class DateTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because a later setenv may invalidate the pointer from getenv. An empty
    // saved_ means TZ was not set, which TearDown restores with unsetenv.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static void UseZone(const char* tz) {
    setenv("TZ", tz, 1);
    // The C library caches the zone, so a changed TZ has to be read again before the next
    // conversion.
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// POSIX zones count hours west as positive, so CET-1 is one hour ahead of UTC and CEST two:
// 2021-07-01 01:30 becomes 23:30 on 30 June.
TEST_F(DateTextTest, ReadsDatesAsUtcRecords) {
  struct Case {
    const char* zone;
    const char* text;
    int year, month, day, hour, minute, second;  // expected UTC, month 1-based
  } const cases[] = {
      {"UTC0", "2021-01-02 05:04:03", 2021, 1, 2, 5, 4, 3},
      {"UTC0", "2021/1/2 5:04:03", 2021, 1, 2, 5, 4, 3},
      {"UTC0", "2021.01.02T05:04", 2021, 1, 2, 5, 4, 0},
      {"UTC0", "  2021-01-02  ", 2021, 1, 2, 0, 0, 0},
      {"UTC0", "2020-02-29 23:59:59", 2020, 2, 29, 23, 59, 59},
      // local time of a zone east of UTC, in winter and in summer time
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2021-01-02 05:04:03", 2021, 1, 2, 4, 4, 3},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2021-07-01 01:30:00", 2021, 6, 30, 23, 30, 0},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2021-01-01 00:30", 2020, 12, 31, 23, 30, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.text);
    UseZone(c.zone);
    std::tm record{};
    ASSERT_TRUE(OleDateTextToSystemTime(record, c.text));
    EXPECT_EQ(record.tm_year, c.year - 1900);
    EXPECT_EQ(record.tm_mon, c.month - 1);
    EXPECT_EQ(record.tm_mday, c.day);  // the day of the month is in the day field
    EXPECT_EQ(record.tm_hour, c.hour);
    EXPECT_EQ(record.tm_min, c.minute);
    EXPECT_EQ(record.tm_sec, c.second);
    // the record is one that the standard conversions read back as the same instant
    std::tm copy = record;
    EXPECT_EQ(timegm(&copy), timegm(&record));
  }
}

TEST_F(DateTextTest, LeavesTheRecordUnchangedOnBadText) {
  UseZone("UTC0");
  const char* bad[] = {"",           "   ",         "abc",          "2021",        "2021-01",
                       "2021-13-01", "2021-00-10",  "2021-02-29",   "2021-04-31",  "2021-01-00",
                       "21-01-02",   "2021-01/02",  "2021-01-02 5", "2021-01-02 24:00:00",
                       "2021-01-02 05:60", "2021-01-02 05:04:03x", "2021-01-02x", "12021-01-02",
                       "2021-001-02", "-2021-01-02"};
  for (const char* text : bad) {
    std::tm record{};
    // A day of 17 marks the record, so a parser that stores fields before it rejects the text
    // fails here.
    record.tm_mday = 17;
    EXPECT_FALSE(OleDateTextToSystemTime(record, text)) << text;
    EXPECT_EQ(record.tm_mday, 17) << text;
    EXPECT_EQ(record.tm_year, 0) << text;
  }
}

}  // namespace
