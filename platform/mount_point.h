#pragma once
// Which mount a path is on, as the advice to remount a read-only one names it: a bind mount of a folder is a
// mount of its own (read-only while the file system under it is writable), on the same device as the file
// system's other mounts, so only the mount table tells where it is.
#include <filesystem>
#include <string_view>

namespace platform {

// The folder the mount that holds path (which is there) is mounted on, as this process's mount table lists it
// (/proc/self/mountinfo); path itself when the table cannot be read.
std::filesystem::path MountPointOf(const std::filesystem::path& path);

// The same in a mount table of mountinfo's form (mounts in the order they were made), for a path whose links
// are resolved: the last mount point listed above it (or the path itself), since a mount covers what was mounted
// below its folder before; empty when none is.
std::filesystem::path MountPointIn(std::string_view mountinfo, const std::filesystem::path& resolved);

}  // namespace platform
