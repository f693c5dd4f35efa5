/*
 * Plays a serial device on a pseudo-terminal: Start opens the pair, links the path to its slave
 * and starts a reader thread, and HangUp joins that thread before it closes both ends. ReadLoop
 * sleeps in poll on a wake pipe and the master, and puts what it reads into the log, cut into
 * frames when there is a finder. The reading and stopping flags are shared under the mutex;
 * StopReading, ResumeReading and HangUp change one and write to the pipe, so that the sleeping
 * thread looks at them again.
 */
#include "sim/serial_unit_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace sim {

SerialUnitSimulator::SerialUnitSimulator(FrameFinder finder) {
  if (finder) cutter_.emplace(std::move(finder));
  std::string pattern = (std::filesystem::temp_directory_path() / "zemb-serial-sim-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  linkPath_ = folder_ + "/tty";
  // Both ends are nonblocking: the drain in ReadLoop ends when the pipe is empty, and a full pipe
  // cannot stall Wake, whose callers hold the mutex.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
  Start();
}

SerialUnitSimulator::~SerialUnitSimulator() {
  HangUp();
  ::close(wake_[0]);
  ::close(wake_[1]);
  ::rmdir(folder_.c_str());
}

void SerialUnitSimulator::Start() {
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  if (::symlink(name, linkPath_.c_str()) != 0) throw std::runtime_error("symlink failed");
  stopping_ = false;
  if (cutter_) cutter_->Clear();
  // When ComeBack calls, it holds the mutex, so the new thread waits at its first lock until the
  // set-up is complete.
  reader_ = std::thread([this] { ReadLoop(); });
}

void SerialUnitSimulator::ComeBack() {
  std::lock_guard lock(mutex_);
  if (master_ < 0) Start();
}

void SerialUnitSimulator::Wake() {
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(wake_[1], &byte, 1);
}

void SerialUnitSimulator::StopReading() {
  std::lock_guard lock(mutex_);
  reading_ = false;
  Wake();
}

void SerialUnitSimulator::ResumeReading() {
  std::lock_guard lock(mutex_);
  reading_ = true;
  Wake();
}

// The simulator holds the slave open, so the suspension outlives the code under test's reopening of the line.
void SerialUnitSimulator::RefuseFrames() {
  std::lock_guard lock(mutex_);
  if (slave_ >= 0) ::tcflow(slave_, TCOOFF);
}

void SerialUnitSimulator::TakeFrames() {
  std::lock_guard lock(mutex_);
  if (slave_ >= 0) ::tcflow(slave_, TCOON);
}

void SerialUnitSimulator::HangUp() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    Wake();
  }
  // Joined without the mutex, which ReadLoop takes at the top of every round; holding it here
  // would block both threads for good. After an earlier HangUp the thread is no longer joinable
  // and both descriptors are -1, so the destructor can call this again.
  if (reader_.joinable()) reader_.join();
  std::lock_guard lock(mutex_);
  ::unlink(linkPath_.c_str());
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
}

bool SerialUnitSimulator::Reply(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  if (master_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    // The master is nonblocking and its buffer is full: wait up to 100 ms for room, then offer the
    // same remainder again.
    if (n < 0 && errno == EAGAIN) {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t SerialUnitSimulator::Unread() const {
  int count = 0;
  if (master_ < 0 || ::ioctl(master_, FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<std::size_t>(count);
}

std::optional<termios> SerialUnitSimulator::LineSettings() const {
  // On Linux the master reports the slave's settings.
  termios t{};
  if (master_ < 0 || ::tcgetattr(master_, &t) != 0) return std::nullopt;
  return t;
}

bool SerialUnitSimulator::SetLineSettings(const termios& settings) {
  // As the master reports the slave's settings, it sets them.
  std::lock_guard lock(mutex_);
  return master_ >= 0 && ::tcsetattr(master_, TCSANOW, &settings) == 0;
}

void SerialUnitSimulator::ReadLoop() {
  std::uint8_t buffer[4096];
  for (;;) {
    bool reading = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      reading = reading_;
    }
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {master_, POLLIN, 0}};
    // With reading off only the wake pipe is polled, so bytes stay in the line, where Unread
    // counts them.
    if (::poll(fds, reading ? 2 : 1, -1) < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
      // Look at the flags again before touching the master; bytes waiting there are still reported
      // by the next poll.
      continue;
    }
    if (!reading || !(fds[1].revents & (POLLIN | POLLHUP))) continue;
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && errno == EAGAIN) continue;
      ::poll(nullptr, 0, 10);  // the slave is between two users: wait instead of spinning
      continue;
    }
    const auto now = Clock::now();
    const std::span<const std::uint8_t> got(buffer, static_cast<std::size_t>(n));
    if (!cutter_) {
      log_.Add({now, {got.begin(), got.end()}});
      continue;
    }
    for (auto& frame : cutter_->Add(got)) log_.Add({now, std::move(frame)});
  }
}

}  // namespace sim
