#include "platform/outside_signal.h"

#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace platform {
namespace {

constexpr std::size_t kLeastAlternateStack = 64 * 1024;

// Only async-signal-safe calls.
void SortBySender(int signal, siginfo_t* info, void*) {
  // The kernel raises a fault with a positive code; a process's own abort or raise has its own pid.
  if (info && info->si_code <= 0 && info->si_pid != ::getpid()) {
    // The system call itself: a sanitizer's _exit would look for leaks here, inside the handler.
    ::syscall(SYS_exit_group, kOutsideSignalExit + signal);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  // Pending until the handler returns (the signal is blocked in it), it then kills the process with itself.
  ::raise(signal);
}

}  // namespace

bool SortFaultSignalsBySender() {
  struct sigaction action {};
  action.sa_sigaction = SortBySender;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool installed = true;
  for (const int signal : kFaultSignals) installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
  return installed;
}

AlternateSignalStack::AlternateSignalStack() {
  const long least = ::sysconf(_SC_SIGSTKSZ);
  bytes_ = std::max(kLeastAlternateStack, least > 0 ? static_cast<std::size_t>(least) : std::size_t{0});
  // Mapped rather than allocated: a helper may count or limit what its heap holds.
  void* memory = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return;
  memory_ = memory;
  stack_t stack{};
  stack.ss_sp = memory_;
  stack.ss_size = bytes_;
  installed_ = ::sigaltstack(&stack, nullptr) == 0;
}

AlternateSignalStack::~AlternateSignalStack() {
  if (installed_) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
  }
  if (memory_) ::munmap(memory_, bytes_);
}

std::optional<int> OutsideSignalOf(int exitCode) {
  for (const int signal : kFaultSignals) {
    if (exitCode == kOutsideSignalExit + signal) return signal;
  }
  return std::nullopt;
}

std::string DescribeOutsideSignal(int signal) {
  const char* name = ::sigdescr_np(signal);
  return "was sent signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string()) +
         " by another process";
}

}  // namespace platform
