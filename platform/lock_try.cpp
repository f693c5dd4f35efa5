/*
 * Makes at most two attempts at a lock, asking who holds it after each refusal; if nobody is seen
 * twice, the holder's pid stays 0.
 */
#include "platform/lock_try.h"

#include <cerrno>

namespace platform {

LOCK_TRY TryLock(const std::function<int()>& take, const std::function<LOCK_HOLDER()>& look) {
  LOCK_TRY tried;
  for (int tries = 0; tries < 2; ++tries) {
    tried.error = take();
    if (tried.error != EWOULDBLOCK && tried.error != EAGAIN && tried.error != EACCES) return {tried.error, std::nullopt};
    tried.holder = look();
    if (tried.holder->pid != 0) break;
  }
  return tried;
}

}  // namespace platform
