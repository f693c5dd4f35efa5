#pragma once
// Serial programs of the UUCP tradition (minicom, cu, ...) hold a port by a lock file: LCK..<the device's name> in
// the system's lock folder, which holds the holder's process id as text ("      4321\n"). A file whose process has
// ended is left over, and holds nothing.
#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace platform {

// The folders the system's serial programs keep their lock files in.
std::vector<std::filesystem::path> SerialLockFolders();

// The live process, other than this one, that a lock file in one of the folders names for the device at path (by
// its name as given and as its links lead to: /dev/serial/by-id/... is ttyUSB0's); 0 when there is none.
pid_t SerialLockFileHolder(const std::filesystem::path& device, const std::vector<std::filesystem::path>& folders);

}  // namespace platform
