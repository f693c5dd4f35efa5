#pragma once
// A start at boot that comes before the disk its work folder or its store is on: the work folder a symbolic link,
// or below one, whose target is missing; the work folder at or below a mount point that /etc/fstab lists and that
// is not mounted yet (an empty mount point is a folder, and whatever is made there lands on the disk beneath it,
// hidden once the disk is mounted over it, while the saved installation waits unseen); or the store a link whose
// target is missing (resdb/store_link.h). Such a start makes nothing, neither the folder nor the store, and goes
// no further, with an exit code of its own that a service's restart on failure tries again until the disk is
// there. zemb's start, its store's check and the start-up configuration ask this one decision.
#include <filesystem>
#include <optional>

#include "platform/words.h"
#include "resdb/store_link.h"

// The exit code of a start refused because a disk it needs is not there.
inline constexpr int kDiskMissingExitCode = resdb::kStoreLinkTargetMissingExitCode;

// Why a start on the work folder waits for a disk, in one line of each language: the link and its missing target,
// or the mount point that is not mounted, and what to do; none when the start may go on.
std::optional<platform::WORDS> MissingDisk(const std::filesystem::path& workFolder);
