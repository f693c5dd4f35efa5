#pragma once
// Private-profile (ini) files with the semantics of the Windows calls: sections and keys compare without
// regard to ASCII case; a missing file, section or key gives the default.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The value (or the default, less its trailing blanks) cut to fit a buffer of bufferSize characters
// including its terminator: at most bufferSize - 1 code points. Values lose their surrounding blanks and
// one pair of matching quotes. Reads UTF-8, or UTF-16LE with BOM.
std::string IniGetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                         std::size_t bufferSize, const std::filesystem::path& file);
// Leading decimal digits of the value (with an optional sign, saturated to the range of int); the default
// when the key is missing or its value empty.
int IniGetInt(std::string_view section, std::string_view key, int defaultValue,
              const std::filesystem::path& file);
// Creates file, section and key as needed and keeps every other line as it was. Writes UTF-8 through a
// temporary file renamed into place. False on failure, and for names or values that would not read back
// as written (line breaks, NUL, "]" in a section, "=" in a key, surrounding blanks in a name).
bool IniWriteString(std::string_view section, std::string_view key, std::string_view value,
                    const std::filesystem::path& file);

}  // namespace platform
