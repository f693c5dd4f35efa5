#pragma once
// A rename that never replaces what has the new name: a file another writer put there meanwhile, or a symbolic
// link, which a replacing rename would put aside together with the file it names.
#include <filesystem>
#include <system_error>

namespace platform {

// Renames from to to when nothing has the name to; std::errc::file_exists when something has, a symbolic link
// included (neither followed nor replaced), and the system's error otherwise (a file system that cannot
// rename without replacing refuses with std::errc::invalid_argument). An empty code when renamed.
std::error_code RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the file from the name to as well, by the same rule: a hard link, else (a file system without them) the
// rename above, so that from may be gone afterwards.
std::error_code NameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform
