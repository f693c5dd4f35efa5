#pragma once
// The current UTC time as text, and date texts to broken-down UTC time.
#include <chrono>
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>

// "YYYY-MM-DD hh:mm:ss" in UTC, every field zero-padded.
void FormatUtcTime(std::ostream& out, std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
std::string GetUtcTimeText(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// Reads a date text given in local time and stores it as UTC in the broken-down record (tm_sec .. tm_year,
// tm_mday holding the day of the month). Accepted, independent of the locale: "Y-M-D", "Y/M/D" or "Y.M.D",
// optionally followed by a blank or "T" and "h:m" or "h:m:s"; white space around the text is ignored.
// A text that is empty or not such a date (including impossible days such as 2021-02-30) leaves the
// record unchanged and yields false.
bool OleDateTextToSystemTime(std::tm& record, std::string_view text);
