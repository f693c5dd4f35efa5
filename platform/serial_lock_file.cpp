#include "platform/serial_lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/lock_holder.h"

namespace platform {

namespace {

// The process id a lock file holds; 0 when it holds none. The folder is everyone's: only a regular file's first
// bytes are read, never a fifo's or a device's.
pid_t LockFilePid(const std::filesystem::path& file) {
  const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  char text[32] = {};
  const ssize_t got = ::read(fd.get(), text, sizeof text - 1);
  if (got <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0 || pid > 0x7FFFFFFF) return 0;
  for (; *end != '\0'; ++end) {
    if (*end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') return 0;
  }
  return static_cast<pid_t>(pid);
}

}  // namespace

std::vector<std::filesystem::path> SerialLockFolders() { return {"/run/lock", "/var/lock"}; }

pid_t SerialLockFileHolder(const std::filesystem::path& device, const std::vector<std::filesystem::path>& folders) {
  std::vector<std::string> names = {device.filename().string()};
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(device, ec);
  if (!ec && real.filename() != device.filename()) names.push_back(real.filename().string());
  for (const std::filesystem::path& folder : folders) {
    for (const std::string& name : names) {
      const pid_t pid = LockFilePid(folder / ("LCK.." + name));
      if (pid != 0 && pid != ::getpid() && ProcessLives(pid)) return pid;
    }
  }
  return 0;
}

}  // namespace platform
