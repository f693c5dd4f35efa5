#pragma once
// A store kept on another disk and linked into the work folder (Resource.db a symbolic link to it): while that
// disk is not mounted (a start at boot that comes first), the link's target is missing, whether or not its
// folder is there (an empty mount point is an empty folder). A new store made there or in the link's place
// would take the edits while the saved one waits unseen on the disk, so such a start goes no further, before any
// store, device or window, and says so. Its exit code is not the held store's: a service that restarts on failure
// tries again, until the disk is there. The link is never replaced (resdb/schema.h).
#include <filesystem>
#include <optional>

#include "platform/words.h"

namespace resdb {

// The exit code of a start refused because its store is a link whose target is missing (sysexits' EX_NOINPUT).
inline constexpr int kStoreLinkTargetMissingExitCode = 66;

// The file that store, a symbolic link, names (its links followed) when nothing is there; none when store is no
// link, or its target is there or cannot be looked at (the store's open tells why).
std::optional<std::filesystem::path> MissingLinkTarget(const std::filesystem::path& store);

// The refusal in one line of each language: the link, its missing target, and what to do (mount the disk that
// holds it, or remove the link to make a new store in the work folder).
platform::WORDS MissingLinkTargetWords(const std::filesystem::path& store, const std::filesystem::path& target);

}  // namespace resdb
