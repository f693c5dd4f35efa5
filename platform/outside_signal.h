#pragma once
// Tells a helper process's own faults from the same signals sent by another process. A fault of the helper's
// own (a bad memory access, an illegal instruction, its own abort) kills it with the signal as ever; a fault
// signal that another process sends (kill from a shell, a watchdog, a core-dump tool) makes it exit with
// kOutsideSignalExit plus the signal's number instead, so that its parent does not take another's act for a
// failure of what the helper runs.
#include <signal.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The signals that a fault of a process's own raises.
inline constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
// Codes (84 to 111) clear of those that others give a process: above the helpers' own and sysexits.h's 64 to
// 78 (the sanitizers' 66 and 77 among them), below the 124 and up of launchers, shells and the dynamic loader
// (126: could not be run; 127: not found, or a library missing; 128 and up: a death by a signal).
inline constexpr int kOutsideSignalExit = 80;
static_assert(kOutsideSignalExit + std::ranges::min(kFaultSignals) > 78 &&
              kOutsideSignalExit + std::ranges::max(kFaultSignals) < 124);

// Helper side, at its start: installs the handler of the fault signals, which runs on a thread's alternate
// stack where it has one. False when one could not be installed.
bool SortFaultSignalsBySender();

// Helper side: while it lives, the calling thread's signal handlers run on a stack of their own, so that a
// thread whose stack is used up still tells where a signal came from.
class AlternateSignalStack {
 public:
  AlternateSignalStack();
  ~AlternateSignalStack();
  AlternateSignalStack(const AlternateSignalStack&) = delete;
  AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

 private:
  void* memory_ = nullptr;
  std::size_t bytes_ = 0;
  bool installed_ = false;
};

// Parent side: the fault signal that another process sent a helper which exited with that code; nullopt for
// any other code.
std::optional<int> OutsideSignalOf(int exitCode);
// "was sent signal 11 (Segmentation fault) by another process".
std::string DescribeOutsideSignal(int signal);

}  // namespace platform
