/*
 * Takes device and inode from fstat or stat.
 */
#include "platform/file_id.h"

#include <sys/stat.h>

namespace platform {

std::optional<FILE_ID> FileIdOf(int fd) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return std::nullopt;
  return FILE_ID{file.st_dev, file.st_ino};
}

std::optional<FILE_ID> FileIdAt(const std::filesystem::path& path) {
  struct stat file {};
  // Any failure gives none, a directory that may not be searched as well as a missing name.
  if (::stat(path.c_str(), &file) != 0) return std::nullopt;
  return FILE_ID{file.st_dev, file.st_ino};
}

}  // namespace platform
