#include "traffic_log.h"

#include <chrono>
#include <ctime>

namespace example {

std::string TrafficLine(const std::string& device, const sim::SIM_FRAME& frame) {
  // The frame's steady time, on the wall clock.
  const auto age = sim::Clock::now() - frame.time;
  const auto when = std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(age);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  std::string line = text;
  line += ' ';
  line += device;
  for (std::uint8_t byte : frame.bytes) {
    std::snprintf(text, sizeof text, " %02X", byte);
    line += text;
  }
  return line;
}

TrafficLog::TrafficLog(const std::filesystem::path& file) : file_(std::fopen(file.c_str(), "w"), &std::fclose) {}

void TrafficLog::Write(const std::string& device, const sim::SIM_FRAME& frame) {
  const std::string line = TrafficLine(device, frame) + "\n";
  std::lock_guard lock(mutex_);
  if (!file_) return;
  std::fputs(line.c_str(), file_.get());
  std::fflush(file_.get());
}

}  // namespace example
