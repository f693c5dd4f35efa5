#pragma once
// Who holds a flock lock: for a refusal that names the process in the way. A flock lock belongs to an open file
// (not to a path), so the file is the same whatever path, link or mount named it, and the system lets go of it
// when the last descriptor of that open closes, also when its process is killed.
#include <sys/types.h>

#include <string>

namespace platform {

// The process that holds a flock lock on the file open on fd, as the system lists it (/proc/locks); 0 when none is
// listed, or its holder is in a process namespace this process cannot see. A lock taken through another open of
// the file by this process names this process.
pid_t FlockHolder(int fd);

// The name of process pid's program as the system keeps it (its first 15 bytes: "zemb"); empty when the process
// has ended or cannot be looked at.
std::string ProcessName(pid_t pid);

}  // namespace platform
