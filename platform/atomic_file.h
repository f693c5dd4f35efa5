#pragma once
// Replacing a whole file so that a reader, a crash or a full disk never leaves a partial file behind.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Writes content to a new file in the same folder, flushes it to disk and renames it over path. A file at
// path whose owner-write permission is off is read-only and is not replaced; a symbolic link at path stays
// and the file it names is replaced. On failure path is untouched,
// the temporary file is removed, error (when given) says why, and false is returned.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view content,
                           std::string* error = nullptr);

}  // namespace platform
