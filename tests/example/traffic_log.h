#pragma once
// The simulated devices' traffic, for the operator to follow while trying the example: one line per frame a
// device receives, "<local time> <device> <bytes in hexadecimal>", written as it arrives.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "sim/sim_record.h"

namespace example {

// One frame's line without its line end: "12:04:31.250 matrix 31 56 31 2E".
std::string TrafficLine(const std::string& device, const sim::SIM_FRAME& frame);

class TrafficLog {
 public:
  // Starts the file anew; Ok() tells whether it could be made.
  explicit TrafficLog(const std::filesystem::path& file);
  bool Ok() const { return file_ != nullptr; }
  // Appends the frame's line and hands it to the file at once; from any thread.
  void Write(const std::string& device, const sim::SIM_FRAME& frame);

 private:
  std::mutex mutex_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

}  // namespace example
