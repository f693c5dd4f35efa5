#pragma once
// The names of the system's users, as the advice printed for the technician names them.
#include <sys/types.h>

#include <string>

namespace platform {

// The user's name; its number as text when it has none.
std::string UserName(uid_t uid);
// The name of the user whose rights this process has.
std::string EffectiveUserName();

}  // namespace platform
