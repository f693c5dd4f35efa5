#pragma once
// A serial device on a pseudo-terminal. The simulator holds the master side; the code under test opens the
// slave by the simulator's own path (point COM<n> at it with ZEMB_COM<n>) and must set it raw itself: the
// simulator leaves the line as a fresh terminal is, echoing and editing lines. Every frame written to the
// line is recorded with its time; a test can stop reading (the line's buffer fills and writes stall), hang up
// (writes fail and the path names nothing, as when an adapter is pulled), bring the device back behind the
// same path, refuse frames (a write fails however short it is), or send bytes back.
// The path is a link in a folder of the simulator's own, never the terminal's /dev/pts name: the system
// hands a freed terminal number to the next process that asks, and a test that used it after a hang-up
// would reach another test's line.
#include <termios.h>

#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "sim/frame_cutter.h"
#include "sim/sim_record.h"

namespace sim {

class SerialUnitSimulator {
 public:
  // Without a finder every read of the line is one frame.
  explicit SerialUnitSimulator(FrameFinder finder = {});
  ~SerialUnitSimulator();
  SerialUnitSimulator(const SerialUnitSimulator&) = delete;
  SerialUnitSimulator& operator=(const SerialUnitSimulator&) = delete;

  const std::string& SlavePath() const { return linkPath_; }
  const FrameLog& Log() const { return log_; }
  void ClearLog() { log_.Clear(); }

  void StopReading();
  void ResumeReading();
  // While refusing, the unit takes no frame: the line's output is suspended, so a write to it stalls and fails
  // at its deadline, and nothing is recorded. Taking frames again resumes the line.
  void RefuseFrames();
  void TakeFrames();
  // Closes the master and takes the path away: the slave's writes fail from now on, the path cannot be
  // opened, and nothing more is recorded.
  void HangUp();
  // After a hang-up: a new pseudo-terminal behind the same path, recorded into the same log.
  void ComeBack();
  // Writes bytes to the line as the device would answer; false when hung up.
  bool Reply(std::span<const std::uint8_t> bytes);
  // Bytes written to the line that the unit has not read yet (while it reads nothing); 0 after a hang-up.
  std::size_t Unread() const;
  // The line's settings as the code under test left them; nullopt after a hang-up.
  std::optional<termios> LineSettings() const;
  // Changes the line's settings behind the back of the code under test; false after a hang-up.
  bool SetLineSettings(const termios& settings);

 private:
  void Start();
  void ReadLoop();
  void Wake();

  std::optional<FrameCutter> cutter_;  // none: every read is one frame
  FrameLog log_;
  std::string folder_;
  std::string linkPath_;
  int master_ = -1;
  int slave_ = -1;  // held so that the master never reads a hang-up while the code under test reopens
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  bool reading_ = true;
  bool stopping_ = false;
  std::thread reader_;
};

}  // namespace sim
