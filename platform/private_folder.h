#pragma once
// A folder only its owner may enter, for files that say what the installation does.
#include <filesystem>
#include <string>

#include "platform/words.h"

namespace platform {
// Creates folder with the owner's rights alone (rwx------), whatever the umask. A folder already there is
// left as it is. False, with the reason in error when given (in both languages of the interface), when there is no folder afterwards.
bool CreatePrivateFolder(const std::filesystem::path& folder, WORDS* error = nullptr);

// Makes the missing folders above folder, from the top down, with the modes the umask leaves. False, with
// the folder that could not be made and why in error when given ("cannot create /srv/zemb: Permission
// denied"), when one of them is not there afterwards.
bool CreateFoldersAbove(const std::filesystem::path& folder, WORDS* error = nullptr);
}  // namespace platform
