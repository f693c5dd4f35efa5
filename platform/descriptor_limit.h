#pragma once
// The number of descriptors the process may hold: many matrices, links and script processes each take some,
// and the common soft limit (1024) is far below what the system allows a process (the hard limit).
namespace platform {

// Raises the soft limit on open descriptors to the hard limit. Nothing in the program waits on descriptors
// with select(), whose sets end at 1024.
void RaiseDescriptorLimit();

}  // namespace platform
