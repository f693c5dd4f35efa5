#pragma once
// Which mount a path is on, as the advice to remount a read-only one names it: a bind mount of a folder is a
// mount of its own (read-only while the file system under it is writable), on the same device as the file
// system's other mounts, so only the mount table tells where it is. And whether a path lies on a disk the system
// lists in /etc/fstab but has not mounted yet (a start at boot that comes first): what is made there goes onto
// the disk beneath the mount point, hidden once the disk is mounted over it.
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

// The mount point that fstab (the text of /etc/fstab) lists at or above path (absolute and lexically normal) and
// that mountinfo (a mount table as above) does not list, the outermost when several are; empty when none is, or
// when mountinfo is empty (what is mounted is not known). Swap, entries whose mount point is not an absolute path
// (as "none") and the root are no mount points here.
std::filesystem::path UnmountedListedPointIn(std::string_view fstab, std::string_view mountinfo,
                                             const std::filesystem::path& path);

// The same in the system's /etc/fstab and this process's mount table, for path as it is given (made absolute and
// lexically normal) and as its links that are there resolve.
std::filesystem::path UnmountedListedPoint(const std::filesystem::path& path);

}  // namespace platform
