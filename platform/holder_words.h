#pragma once
// The process in the way told alike wherever a lock refuses: a work folder's, a store's, a serial port's.
#include <string>

#include "platform/lock_holder.h"
#include "platform/words.h"

namespace platform {

// The holder: "another copy of this program, zemb (pid 4242)", "another program, minicom (pid 4242, user root)"
// with its user when that is another than this process's, or one whose process cannot be seen from here; the
// others that hold the lock with it by their ids after its own, "another program, backup.sh (pids 4242 and 4250)".
// Its program's name is that program's own choice: no control character of it reaches the words.
WORDS HolderWords(const LOCK_HOLDER& holder);

// The command by which this process's user stops the holder and the others that hold the lock with it:
// "kill -TERM 4242", "kill -TERM 4242 4250", with sudo before it for another user's process unless this one is
// root's; empty for a process not seen.
std::string StopCommand(const LOCK_HOLDER& holder);

}  // namespace platform
