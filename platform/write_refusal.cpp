/*
 * Asks about the file first and its folder second, by the effective user's rights, and returns the
 * first that refuses.
 */
#include "platform/write_refusal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/device_notice.h"

namespace platform {

std::optional<WRITE_REFUSAL> WriteRefusal(const std::filesystem::path& file) {
  // A file that does not exist yet refuses nothing; the folder decides whether it can be made.
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    return WRITE_REFUSAL{file, false, ErrorText(errno)};
  }
  std::filesystem::path folder = file.parent_path();
  // A bare file name has an empty parent path and lies in the current folder.
  if (folder.empty()) folder = ".";
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return WRITE_REFUSAL{folder, true, ErrorText(errno)};
  }
  return std::nullopt;
}

}  // namespace platform
