#pragma once
// Who holds a lock: for a refusal that names the process in the way. A flock lock and an open file
// description's record lock belong to an open file (not to a path), so the file is the same whatever path,
// link or mount named it, and the system lets go of the lock when the last descriptor of that open closes,
// also when its process is killed.
#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// The process that holds a flock lock on the file open on fd, as the system lists it (/proc/locks); 0 when none is
// listed, or its holder is in a process namespace this process cannot see. A lock taken through another open of
// the file by this process names this process.
pid_t FlockHolder(int fd);

// The process that holds an open file description's record lock (F_OFD_SETLK) starting at byte start of the
// file open on fd: the system lists such locks without a process, so the process is the one whose descriptor
// shows it (/proc/<pid>/fdinfo); 0 when none is seen (a process of another user, unless this one is root, or
// of a process namespace this process cannot see).
pid_t OpenFileLockHolder(int fd, off_t start);

// The name of process pid's program as the system keeps it (its first 15 bytes: "zemb"); empty when the process
// has ended or cannot be looked at.
std::string ProcessName(pid_t pid);

// The user whose process pid is; none when it has ended or cannot be seen.
std::optional<uid_t> ProcessOwner(pid_t pid);

}  // namespace platform
