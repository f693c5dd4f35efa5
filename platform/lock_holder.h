#pragma once
// Who holds a lock: for a refusal that names the process in the way. A flock lock and an open file
// description's record lock belong to an open file (not to a path), so the file is the same whatever path,
// link or mount named it, and the system lets go of the lock when the last descriptor of that open closes,
// also when its process is killed. That descriptor may be another process's than the one that took the lock
// (a script's shell that keeps the descriptor a `flock` command locked and ended): the holder is the process
// that has it. Every process that has one holds it (a script's commands inherit the locked descriptor), so all of
// them are named: stopping one leaves the lock with the others.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Every copy and build of this program marks the flock locks it takes (its ports', its work folder's) at this
// byte ("zemb"), whatever it runs as.
inline constexpr off_t kProgramsMark = 0x7A656D62;

// A process that holds what another one wants: a work folder, a store, a serial port.
struct LOCK_HOLDER {
  pid_t pid = 0;                // 0: one this process cannot see (another user's, in another PID namespace)
  bool copy = false;            // a copy of this program, whatever its name, path or build
  std::string name;             // its program's name as the system keeps it; empty when it cannot be looked at
  std::optional<uid_t> owner;   // its user; none when it cannot be looked at
  std::filesystem::path file;   // the file as its descriptor names it; empty when that cannot be looked at
  std::vector<pid_t> others;    // the other processes that hold the lock with it, through a descriptor of theirs

  friend bool operator==(const LOCK_HOLDER&, const LOCK_HOLDER&) = default;
};

// The lock a holder is looked for by.
enum class LOCK_KIND {
  kFlock,      // a flock lock
  kRecordAt,   // an open file description's record lock (F_OFD_SETLK) from byte `at`
  kAnyRecord,  // a record lock anywhere in the file, a process's (fcntl, lockf) or an open file description's
};
struct LOCK_SOUGHT {
  LOCK_KIND kind = LOCK_KIND::kFlock;
  off_t at = 0;
};

// The processes that hold the lock sought on the file open on fd (an O_PATH descriptor will do): those whose
// descriptor of the file shows the lock (/proc/<pid>/fdinfo), the one that took it first when it still has one,
// the others in others; where no descriptor shows it (another user's process, unless this one is root), the
// process the system lists for the lock while it lives. A copy of this program when the file carries the mark at
// byte mark. Pid 0 when no such process is seen (also when the lock is this process's own through another open:
// pid is then this one's).
LOCK_HOLDER LockHolder(int fd, LOCK_SOUGHT sought, off_t mark);

// Process pid described: its name and user as the system keeps them.
LOCK_HOLDER HolderOf(pid_t pid, bool copy);

// A process other than this one that has the character device open on fd open too, found by its device
// number, where this user may look at its descriptors; 0 when none is seen. The process that has the other
// end of a pseudo-terminal (its master) is the line itself, not a program that holds the terminal.
pid_t DeviceUser(int fd);

// Whether process pid has the character device numbered device open; none when this user may not look at its
// descriptors (another user's process, unless this one is root) or it has ended. Both looks see a device only
// through a descriptor whose path names one (under /dev/).
std::optional<bool> HasDeviceOpen(pid_t pid, dev_t device);

// The name of process pid's program as the system keeps it (its first 15 bytes: "zemb"); empty when the process
// has ended or cannot be looked at.
std::string ProcessName(pid_t pid);

// The user whose process pid is; none when it has ended or cannot be seen.
std::optional<uid_t> ProcessOwner(pid_t pid);

// Whether process pid has not ended (also one of another user, which this one may not signal).
bool ProcessLives(pid_t pid);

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
// Whether another open than fd's holds a record lock (a process's, or an open file description's) on length bytes
// of the file from byte at (length 0: to its end).
bool OthersRecordLock(int fd, off_t at, off_t length);
// Whether an open of the file open on fd (an O_PATH descriptor will do) holds the mark at byte mark.
bool LockMarked(int fd, off_t mark);

}  // namespace platform
