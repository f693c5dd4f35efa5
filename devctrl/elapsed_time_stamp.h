#pragma once
// Stamps that time a step of a log report: the label when the step starts, " elapsed time=<seconds>s. "
// and a blank when it ends. The seconds have six significant digits (1234 ms: "1.234", 1234567 ms:
// "1234.57") and never depend on the stream's locale or precision, which stay as they were.
#include <cstdint>
#include <ostream>
#include <string_view>

// Milliseconds of a monotonic clock; only differences mean anything.
using ELAPSED_CLOCK = std::uint64_t (*)();

struct ELAPSED_TIME_STAMP {
  std::uint64_t start = 0;         // the clock when the step started
  std::ostream* stream = nullptr;  // not owned
  char separator = ' ';            // written after the time
  ELAPSED_CLOCK clock = nullptr;   // null: the process's monotonic clock
};

// Writes the label and starts the stamp on the stream.
void StartElapsedTimer(std::ostream& stream, std::string_view label, ELAPSED_TIME_STAMP& stamp,
                       ELAPSED_CLOCK clock = nullptr);
// Writes the time since the start; nothing for a stamp that was never started.
void WriteElapsedTime(const ELAPSED_TIME_STAMP& stamp);
