/*
 * Turns received frames into text lines and appends them to a file from a thread of its own. Write
 * only copies a frame into waiting_ under mutex_ and wakes the thread; WriteLines takes the whole
 * queue in one swap, then formats and writes it with the mutex released. The destructor sets
 * ending_ and joins the thread, which returns once the queue is empty.
 */
#include "traffic_log.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace example {

std::string QuotedBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "\"";
  for (const std::uint8_t byte : bytes) {
    switch (byte) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      default:
        // Bytes from 0x80 up go to hexadecimal too, so a UTF-8 character appears as several \xHH.
        if (byte >= 0x20 && byte < 0x7F) {
          text += static_cast<char>(byte);
        } else {
          text += "\\x";
          text += kDigits[byte >> 4];
          text += kDigits[byte & 0x0F];
        }
    }
  }
  return text + '"';
}

std::string TrafficLine(const std::string& device, const sim::SIM_FRAME& frame, TRAFFIC_TEXT text) {
  // The frame's steady time, on the wall clock.
  const auto age = sim::Clock::now() - frame.time;
  // A frame received 250 ms ago gets the present time less 250 ms, so a line written late still
  // shows the arrival. The cast gives the type to_time_t takes.
  const auto when = std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(age);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  std::string line = buffer;
  line += ' ';
  line += device;
  for (std::uint8_t byte : frame.bytes) {
    std::snprintf(buffer, sizeof buffer, " %02X", byte);
    line += buffer;
  }
  if (text == TRAFFIC_TEXT::kBytesAndText) line += "  " + QuotedBytes(frame.bytes);
  return line;
}

TrafficLog::TrafficLog(const std::filesystem::path& file) : file_(std::fopen(file.c_str(), "w"), &std::fclose) {
  if (file_) writer_ = std::thread([this] { WriteLines(); });
}

TrafficLog::~TrafficLog() {
  {
    // Set under the mutex, or the thread could miss the wake-up between testing its condition and
    // going to sleep.
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  arrived_.notify_one();
  if (writer_.joinable()) writer_.join();
}

void TrafficLog::Write(const std::string& device, const sim::SIM_FRAME& frame, TRAFFIC_TEXT text) {
  {
    std::lock_guard lock(mutex_);
    // Without a file no thread was started, and the queue would grow without ever being emptied.
    if (!file_) return;
    waiting_.push_back({device, frame, text});
  }
  arrived_.notify_one();
}

void TrafficLog::WriteLines() {
  std::vector<WAITING> lines;
  std::unique_lock lock(mutex_);
  while (true) {
    arrived_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
    // An empty queue here means ending_ is set; lines still waiting at the end are written first.
    if (waiting_.empty()) return;
    lines.swap(waiting_);
    lock.unlock();
    // Two devices' readers hand their frames over independently: their times give the order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const WAITING& a, const WAITING& b) { return a.frame.time < b.frame.time; });
    for (const WAITING& waiting : lines) {
      std::fputs((TrafficLine(waiting.device, waiting.frame, waiting.text) + "\n").c_str(), file_.get());
    }
    std::fflush(file_.get());
    lines.clear();
    lock.lock();
  }
}

}  // namespace example
