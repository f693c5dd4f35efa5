/*
 * Has libuuid make a time-based id and write it out as lower-case text.
 */
#include "platform/uuid.h"

#include <uuid/uuid.h>

namespace platform {
std::string NewSequentialUuid() {
  uuid_t id;
  uuid_generate_time(id);
  // 36 characters and the terminating zero.
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}
}  // namespace platform
