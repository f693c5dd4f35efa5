#include "platform/serial_lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/debug_output.h"
#include "platform/file_descriptor.h"
#include "platform/lock_holder.h"
#include "platform/rename_without_replacing.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// The process id a lock file holds; 0 when it holds none. The folder is everyone's: its entry is looked at without
// opening what it is, and only a regular file is then opened, through that look, so that nothing is put in its place
// meanwhile: never a link, a fifo (whose waiting writer an open lets through) or a device. Only its first bytes are
// read.
pid_t LockFilePid(const fs::path& file) {
  const FileDescriptor entry(::open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (entry.get() < 0 || ::fstat(entry.get(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  const std::string looked = "/proc/self/fd/" + std::to_string(entry.get());
  const FileDescriptor fd(::open(looked.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  char text[32] = {};
  const ssize_t got = fd.get() < 0 ? -1 : ::read(fd.get(), text, sizeof text - 1);
  if (got <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0 || pid > 0x7FFFFFFF) return 0;
  for (; *end != '\0'; ++end) {
    if (*end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') return 0;
  }
  return static_cast<pid_t>(pid);
}

// The number of the character device at path; none for anything else.
std::optional<dev_t> DeviceNumber(const fs::path& device) {
  struct stat status {};
  if (::stat(device.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return std::nullopt;
  return status.st_rdev;
}

// The process a lock file names while it holds the device numbered device; 0 when it names none, or one that
// ended, or one that has not the device open where this user may look.
pid_t LiveHolder(const fs::path& file, dev_t device) {
  const pid_t pid = LockFilePid(file);
  if (pid == 0) return 0;
  const std::optional<bool> opened = HasDeviceOpen(pid, device);
  return (opened ? *opened : ProcessLives(pid)) ? pid : 0;
}

// A file of its own in folder, removed when this goes.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& folder)
      : name_((folder / "LTMP.XXXXXX").string()), fd_(::mkostemp(name_.data(), O_CLOEXEC)) {}
  ~TemporaryFile() {
    if (fd_.get() >= 0) ::unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& Name() const { return name_; }
  int Fd() const { return fd_.get(); }

 private:
  std::string name_;
  FileDescriptor fd_;
};

std::string Failure(const fs::path& folder, int error) { return folder.string() + ": " + std::strerror(error); }

}  // namespace

std::vector<fs::path> SerialLockFolders() { return {"/run/lock", "/var/lock"}; }

pid_t SerialLockFileHolder(const fs::path& device, const std::vector<fs::path>& folders) {
  const std::optional<dev_t> number = DeviceNumber(device);
  if (!number) return 0;
  std::vector<std::string> names = {device.filename().string()};
  std::error_code ec;
  const fs::path real = fs::canonical(device, ec);
  if (!ec && real.filename() != device.filename()) names.push_back(real.filename().string());
  for (const fs::path& folder : folders) {
    for (const std::string& name : names) {
      const pid_t pid = LiveHolder(folder / ("LCK.." + name), *number);
      if (pid != 0 && pid != ::getpid()) return pid;
    }
  }
  return 0;
}

std::unique_ptr<SerialLockFile> SerialLockFile::Take(const fs::path& device, const std::vector<fs::path>& folders,
                                                     pid_t* holder) {
  if (holder) *holder = 0;
  const std::optional<dev_t> number = DeviceNumber(device);
  std::error_code ec;
  const fs::path real = fs::canonical(device, ec);
  if (!number || ec) return nullptr;
  const std::string name = "LCK.." + real.filename().string();
  char text[16] = {};
  const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  std::string failure;
  for (const fs::path& folder : folders) {
    const fs::path file = folder / name;
    // A reader never sees it partly written: the text comes first, under a name of its own.
    const TemporaryFile written(folder);
    if (written.Fd() < 0 || ::fchmod(written.Fd(), 0644) != 0 || ::write(written.Fd(), text, length) != length) {
      failure = Failure(folder, errno);
      continue;
    }
    int error = 0;
    for (int tries = 0; tries < 2; ++tries) {
      // The name is given only where nothing has it, a link included.
      const std::error_code named = NameWithoutReplacing(written.Name(), file);
      if (!named) return std::unique_ptr<SerialLockFile>(new SerialLockFile(file));
      error = named.value();
      if (named != std::errc::file_exists) break;
      if (const pid_t other = LiveHolder(file, *number); other != 0) {
        if (holder && other != ::getpid()) *holder = other;
        return nullptr;
      }
      // Left over: the entry goes, a link itself and never what it names.
      if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        error = errno;
        break;
      }
    }
    failure = Failure(folder, error);
  }
  DebugOutput("serial port " + device.string() + ": no lock file (" + failure + ")\n");
  return nullptr;
}

SerialLockFile::~SerialLockFile() {
  // Another program may have found it left over and put its own in its place.
  if (LockFilePid(file_) == ::getpid()) ::unlink(file_.c_str());
}

}  // namespace platform
