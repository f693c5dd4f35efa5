#pragma once
// A serial device on a pseudo-terminal. The simulator holds the master side; the code under test opens the
// slave by name (point COM<n> at it with ZEMB_COM<n>) and must set it raw itself: the simulator leaves the
// line as a fresh terminal is, echoing and editing lines. Every frame written to the line is recorded with
// its time; a test can stop reading (the line's buffer fills and writes stall), hang up (writes fail), or
// send bytes back.
#include <termios.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "sim/sim_record.h"

namespace sim {

// Where the next frame starts in the bytes received and not yet cut: skip bytes of garbage, then a frame
// of length bytes (0: wait for more).
struct FRAME_CUT {
  std::size_t skip = 0;
  std::size_t length = 0;
};
using FrameFinder = std::function<FRAME_CUT(std::span<const std::uint8_t> pending)>;
// Frames of a fixed length.
FrameFinder FixedLengthFrames(std::size_t length);

class SerialUnitSimulator {
 public:
  // Without a finder every read of the line is one frame.
  explicit SerialUnitSimulator(FrameFinder finder = {});
  ~SerialUnitSimulator();
  SerialUnitSimulator(const SerialUnitSimulator&) = delete;
  SerialUnitSimulator& operator=(const SerialUnitSimulator&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  const FrameLog& Log() const { return log_; }

  void StopReading();
  void ResumeReading();
  // Closes the master: the slave's writes fail from now on and nothing more is recorded.
  void HangUp();
  // Writes bytes to the line as the device would answer; false when hung up.
  bool Reply(std::span<const std::uint8_t> bytes);
  // The line's settings as the code under test left them; nullopt after a hang-up.
  std::optional<termios> LineSettings() const;

 private:
  void ReadLoop();
  void Wake();

  FrameFinder finder_;
  FrameLog log_;
  std::string slavePath_;
  int master_ = -1;
  int slave_ = -1;  // held so that the master never reads a hang-up while the code under test reopens
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  bool reading_ = true;
  bool stopping_ = false;
  std::vector<std::uint8_t> pending_;
  std::thread reader_;
};

}  // namespace sim
