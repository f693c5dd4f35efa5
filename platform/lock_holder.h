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

// A flock lock tells which process holds it, not what that process is: its name or its executable tells that
// poorly (a renamed copy, a link, another build of the same program), and another user's executable cannot be
// looked at. So a program marks the flock locks it takes as its own: through the same open it holds an open file's
// own record lock (F_OFD_SETLK) on one byte at an offset of its own. The mark goes with that open as the flock
// lock does, and /proc/locks, which every process may read, lists it. A program that takes the mark only on an
// open that holds the (exclusive) flock lock knows the holder of a marked file's lock for one of its copies.
// Marks the file open on fd (open for reading) at byte mark; false when the system refuses.
bool MarkLock(int fd, off_t mark);
// Whether an open of the file open on fd (an O_PATH descriptor will do) holds the mark at byte mark.
bool LockMarked(int fd, off_t mark);

}  // namespace platform
