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

// A flock lock tells which process holds it, not what that process is: its name or its executable tells that
// poorly (a renamed copy, a link, another build of the same program), and another user's executable cannot be
// looked at. So a program marks the flock locks it takes as its own: through the same open it holds an open file's
// own record lock (F_OFD_SETLK) on one byte at an offset of its own. The mark goes with that open as the flock
// lock does, and /proc/locks, which every process may read, lists it. A program that takes the mark only on an
// open that holds the (exclusive) flock lock knows the holder of a marked file's lock for one of its copies.
// Marks the file open on fd (open for reading) at byte mark; false when the system refuses.
bool MarkLock(int fd, off_t mark);
// An open-file lock of type (F_RDLCK, F_WRLCK) on the one byte at of fd's file, without waiting: fcntl's result,
// errno set when it is -1.
int LockByte(int fd, off_t at, short type);
// Whether an open of the file open on fd (an O_PATH descriptor will do) holds the mark at byte mark.
bool LockMarked(int fd, off_t mark);

}  // namespace platform
