#pragma once
// Files that a writer leaves behind when it is killed mid-write (temporary files named after the writer's
// process id) are removed by a later start, once that process is gone.
#include <filesystem>
#include <string_view>
#include <vector>

namespace platform {

// Removes from folder every file (or link) named prefix, a decimal process id, and then nothing or "-" and
// anything, whose process no longer runs. Files of this process and of processes that still run (or that
// this user may not signal) stay. Returns the paths removed.
std::vector<std::filesystem::path> RemoveFilesOfEndedWriters(const std::filesystem::path& folder,
                                                             std::string_view prefix);

// RemoveFilesOfEndedWriters for the temporary files of ReplaceFileAtomically(file, ...).
std::vector<std::filesystem::path> RemoveTemporariesOfEndedWriters(const std::filesystem::path& file);

}  // namespace platform
