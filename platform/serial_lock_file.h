#pragma once
// Serial programs of the UUCP tradition (minicom, cu, ...) hold a port by a lock file: LCK..<the device's name> in
// the system's lock folder, which holds the holder's process id as text ("      4321\n"). A file whose process has
// ended, or does not have the port open, is left over, and holds nothing.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// The folders the system's serial programs keep their lock files in.
std::vector<std::filesystem::path> SerialLockFolders();

// The live process, other than this one, that a lock file in one of the folders names for the device at path (by
// its name as given and as its links lead to: /dev/serial/by-id/... is ttyUSB0's); 0 when there is none. The folders
// are everyone's: only a regular file is read, never through a link. A process whose descriptors this user may look
// at (its own user's, or any where this one is root) holds the port only while it has the device open.
pid_t SerialLockFileHolder(const std::filesystem::path& device, const std::vector<std::filesystem::path>& folders);

// This process's lock file for a port it holds, so that the serial programs that ask only lock files see the port
// held: LCK..<the device's own name, as its links lead> with this process's id. It goes with the object, if it still
// holds this process's id.
class SerialLockFile {
 public:
  // Makes the lock file for the device at path in the first of folders where this user may: whole before it has
  // its name, and never through a link; a lock file there whose process does not hold the port is replaced. Null
  // when another process holds the port by one (its id in *holder), when this process holds one already, or where
  // no folder takes one (*holder 0).
  static std::unique_ptr<SerialLockFile> Take(const std::filesystem::path& device,
                                              const std::vector<std::filesystem::path>& folders, pid_t* holder);
  ~SerialLockFile();
  SerialLockFile(const SerialLockFile&) = delete;
  SerialLockFile& operator=(const SerialLockFile&) = delete;

  const std::filesystem::path& File() const { return file_; }

 private:
  explicit SerialLockFile(std::filesystem::path file) : file_(std::move(file)) {}
  std::filesystem::path file_;
};

}  // namespace platform
