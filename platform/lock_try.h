#pragma once
// A lock tried without waiting, and the process in the way when another holds it: the one rule of the work
// folder's, the store's and the serial port's locks.
#include <functional>
#include <optional>

#include "platform/lock_holder.h"

namespace platform {

struct LOCK_TRY {
  int error = 0;                      // 0: taken; else the system's errno
  std::optional<LOCK_HOLDER> holder;  // when another process holds it: that process
};

// take: 0 when the lock is taken, else the system's errno, of which EWOULDBLOCK, EAGAIN and EACCES say another
// process holds it; look: that process (pid 0 when none is seen). A holder that ends between the refused try and
// the look has let go, so a look that sees nobody tries once more; a holder this process cannot see is then
// told as such.
LOCK_TRY TryLock(const std::function<int()>& take, const std::function<LOCK_HOLDER()>& look);

}  // namespace platform
