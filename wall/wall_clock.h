#pragma once
// The pauses of window operations go through this, so that tests and benchmarks need not wait.
#include <cstdint>

class IWallClock {
 public:
  virtual ~IWallClock() = default;
  // Waits that many milliseconds; nothing for 0 or less.
  virtual void Sleep(std::int32_t ms) = 0;
};
