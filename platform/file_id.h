#pragma once
// Which file a descriptor or a path reaches, whatever name reached it: its device and inode.
#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace platform {

struct FILE_ID {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FILE_ID&, const FILE_ID&) = default;
};

// The file open on fd; none when fd is no open descriptor.
std::optional<FILE_ID> FileIdOf(int fd);
// The file the path names now, its links followed; none when it names nothing.
std::optional<FILE_ID> FileIdAt(const std::filesystem::path& path);

}  // namespace platform
