/*
 * Sets a helper process up to die with its parent and carries whole messages over the link between
 * them. Both transfer functions loop until the span is used up, so true means that every byte was
 * passed on; after false, part of a message may already have gone through.
 */
#include "platform/parent_link.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace

bool TieToParent(pid_t parent) {
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGQUIT, SIG_IGN);
  // Set before the parent is checked: a parent that ends later triggers the signal, one that ended
  // earlier fails the comparison.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
  // A parent that ended before the tie was made left the process to another.
  return ::getppid() == parent;
}

// A first of 3 or less would close the parent link too.
void CloseDescriptorsFrom(int first) { ::close_range(static_cast<unsigned>(first), ~0U, 0); }

void LimitHelperResources(std::size_t addressSpaceBytes) {
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (kAddressSanitizer) return;
  const rlimit space{addressSpaceBytes, addressSpaceBytes};
  ::setrlimit(RLIMIT_AS, &space);
}

bool ReadFromParent(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t got = ::recv(kParentLinkFd, bytes.data(), bytes.size(), 0);
    if (got > 0) {
      // One call may bring less than asked: with 10 bytes wanted and 4 received, the span shrinks
      // to the last 6.
      bytes = bytes.subspan(static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool WriteToParent(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(kParentLinkFd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(sent));
    } else if (sent == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
