#pragma once
// Replacing a whole file so that a reader, a crash or a full disk never leaves a partial file behind.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// What follows a file's name in the names of its temporary files, before the writer's process id.
inline constexpr const char* kTemporaryMarker = ".tmp-";

// Writes content to a new file in the same folder, flushes it to disk and renames it over path. A file at
// path whose owner-write permission is off is read-only and is not replaced; a symbolic link at path stays
// and the file it names is replaced. A new file gets newFileMode, a replaced one keeps its permissions.
// The temporary file is named after the file, ".tmp-", this process's id, "-" and a unique text, so that
// a later start can tell the leftovers of a writer that was killed. On failure path is untouched, the
// temporary file is removed, error (when given) says why, and false is returned.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view content,
                           std::string* error = nullptr, unsigned newFileMode = 0644);

// The same for the file name (one plain name) inside folder, without following any symbolic link: the
// folder must not be one, and a link at name is replaced, never written through. The temporary file is
// named kTemporaryMarker, this process's id, "-" and a unique text.
bool ReplaceFileInFolder(const std::filesystem::path& folder, std::string_view name, std::string_view content,
                         std::string* error = nullptr, unsigned newFileMode = 0644);
// Removes the entry name (a link itself, not what it names) from folder, which must not be a link. A
// missing entry is no failure.
bool RemoveFileInFolder(const std::filesystem::path& folder, std::string_view name, std::string* error = nullptr);

}  // namespace platform
