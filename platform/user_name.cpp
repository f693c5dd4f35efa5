/*
 * Looks a user id up in the system's user database and falls back to the id as digits.
 */
#include "platform/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string UserName(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  // An id without an entry gives 0 with found null, hence both tests; pw_name points into buffer
  // and is copied out before buffer goes.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

std::string EffectiveUserName() { return UserName(::geteuid()); }

}  // namespace platform
