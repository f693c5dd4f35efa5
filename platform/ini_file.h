#pragma once
// Private-profile (ini) files with the semantics of the Windows calls: sections and keys compare without
// regard to ASCII case; a missing file, section or key gives the default.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The value (or the default) cut to fit a buffer of bufferSize bytes including its terminator, on a
// code-point boundary. Reads UTF-8, or UTF-16LE with BOM.
std::string IniGetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                         std::size_t bufferSize, const std::filesystem::path& file);
// Leading decimal digits of the value (with an optional sign); the default when the key is missing.
int IniGetInt(std::string_view section, std::string_view key, int defaultValue,
              const std::filesystem::path& file);
// Creates file, section and key as needed and keeps every other line as it was. Writes UTF-8 through a
// temporary file renamed into place. False on failure.
bool IniWriteString(std::string_view section, std::string_view key, std::string_view value,
                    const std::filesystem::path& file);

}  // namespace platform
