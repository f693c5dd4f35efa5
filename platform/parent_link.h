#pragma once
// The side of a helper program that a ChildProcess started: its link to the parent is descriptor 3. The
// helper ties its life to the parent's, keeps no descriptor it was not meant to have, and holds itself to
// resource limits of its own, so that what it runs can neither outlive nor take down the parent.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

inline constexpr int kParentLinkFd = 3;

// Has the process killed when the parent thread that started it ends, and ignores the terminal's
// interrupt and quit keys (the parent ends its helpers itself). False when parent (the pid the parent
// passed) is no longer the parent: it ended before the tie was made.
bool TieToParent(pid_t parent);
// Closes every descriptor from first on.
void CloseDescriptorsFrom(int first);
// No core files; at most addressSpaceBytes of address space, except under AddressSanitizer (whose shadow
// memory is reserved address space far beyond any such limit).
void LimitHelperResources(std::size_t addressSpaceBytes);

// Blocking, and without SIGPIPE: false at the end of the link or on an error.
bool ReadFromParent(std::span<std::uint8_t> bytes);
bool WriteToParent(std::span<const std::uint8_t> bytes);

}  // namespace platform
