/*
 * StartElapsedTimer writes the label and fills the stamp; WriteElapsedTime reads the same clock
 * again and writes the difference in seconds, so the stream must outlive the stamp's use.
 */
#include "devctrl/elapsed_time_stamp.h"

#include "platform/clock.h"
#include "server/server_init.h"

namespace {
std::uint64_t Now(ELAPSED_CLOCK clock) { return clock ? clock() : platform::MonotonicMs(); }
}  // namespace

void StartElapsedTimer(std::ostream& stream, std::string_view label, ELAPSED_TIME_STAMP& stamp, ELAPSED_CLOCK clock) {
  stream << label;
  stamp.stream = &stream;
  stamp.separator = ' ';
  stamp.clock = clock;
  // Read after the label is written, so that output is not timed.
  stamp.start = Now(clock);
}

void WriteElapsedTime(const ELAPSED_TIME_STAMP& stamp) {
  if (!stamp.stream) return;
  const double seconds = static_cast<double>(Now(stamp.clock) - stamp.start) / 1000.0;
  // The text ends in the blank that is also the stamp's separator.
  std::string text = ElapsedTimeText(seconds);
  text.back() = stamp.separator;
  *stamp.stream << text;
}
