#pragma once
// The simulated devices' traffic, for the operator to follow while trying the example: one line per frame
// (or command) a device receives, "<local time> <device> <bytes in hexadecimal>", and for a device that
// takes text commands the command's text beside its bytes. Lines are written as frames arrive, by the log's
// own thread: a device's reader never waits for the file, so a slow disk delays no reading and no stamp.
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_record.h"

namespace example {

enum class TRAFFIC_TEXT { kBytesOnly, kBytesAndText };

// The bytes as a quoted text: printable ASCII as it is, a quote or backslash after a backslash, \r, \n and
// \t, and every other byte as \xHH: "1V16." or "PWR\r\n" or "\x96\x00".
std::string QuotedBytes(std::span<const std::uint8_t> bytes);

// One frame's line without its line end: "12:04:31.250 matrix 31 56 31 2E", and with kBytesAndText
// "12:04:31.250 matrix 31 56 31 2E  "1V1."".
std::string TrafficLine(const std::string& device, const sim::SIM_FRAME& frame,
                        TRAFFIC_TEXT text = TRAFFIC_TEXT::kBytesOnly);

class TrafficLog {
 public:
  // Starts the file anew; Ok() tells whether it could be made.
  explicit TrafficLog(const std::filesystem::path& file);
  // Writes the lines still waiting first.
  ~TrafficLog();
  TrafficLog(const TrafficLog&) = delete;
  TrafficLog& operator=(const TrafficLog&) = delete;

  bool Ok() const { return file_ != nullptr; }
  // Hands the frame's line to the log's thread, which appends it and flushes the file at once; from any
  // thread. Lines waiting together are written in the order of their frames' times.
  void Write(const std::string& device, const sim::SIM_FRAME& frame, TRAFFIC_TEXT text = TRAFFIC_TEXT::kBytesOnly);

 private:
  struct WAITING {
    std::string device;
    sim::SIM_FRAME frame;
    TRAFFIC_TEXT text;
  };
  void WriteLines();

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<WAITING> waiting_;
  bool ending_ = false;
  std::thread writer_;
};

}  // namespace example
