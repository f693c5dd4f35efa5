/*
 * Reads a regular file whole into memory, up to a size limit. The checks run on the open
 * descriptor rather than the path, so they hold for the very file that is read even if the path is
 * replaced meanwhile. On any result but kOk, bytes is left empty; error is set only for kFailed.
 */
#include "platform/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_descriptor.h"

namespace platform {

FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes,
                         WORDS& error, struct stat* info) {
  bytes.clear();
  // Non-blocking, so that opening a FIFO does not wait for a writer; a regular file reads as usual.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileRead::kMissing;
    error = WORDS{"cannot be opened: ", "无法打开："} + SystemWords(errno);
    return FileRead::kFailed;
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    error = WORDS{"cannot be examined: ", "无法查看："} + SystemWords(errno);
    return FileRead::kFailed;
  }
  if (!S_ISREG(status.st_mode)) {
    error = {"is not a regular file", "不是普通文件"};
    return FileRead::kFailed;
  }
  const auto tooLong = [&] {
    error = {"is larger than " + std::to_string(maxBytes) + " bytes", "大于 " + std::to_string(maxBytes) + " 字节"};
    return FileRead::kFailed;
  };
  // A file of exactly maxBytes passes; refusing a larger one here saves reading it and bounds the
  // reserve below.
  if (static_cast<std::size_t>(status.st_size) > maxBytes) return tooLong();
  bytes.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = WORDS{"cannot be read: ", "无法读取："} + SystemWords(errno);
      bytes.clear();
      return FileRead::kFailed;
    }
    // With a limit of 100, 60 bytes held and 41 more read make 101, which is refused.
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {  // it grew while being read
      bytes.clear();
      return tooLong();
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  // Filled only on success, with the state from before the reading.
  if (info) *info = status;
  return FileRead::kOk;
}

}  // namespace platform
