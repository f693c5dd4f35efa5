#pragma once
#include <string>

namespace platform {
// Text form ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case) of a new time-based UUID.
std::string NewSequentialUuid();
}  // namespace platform
