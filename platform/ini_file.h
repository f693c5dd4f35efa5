#pragma once
// Private-profile (ini) files with the semantics of the Windows calls: sections and keys compare without
// regard to ASCII case; a missing file, section or key gives the default. A file is read as UTF-8 (with or
// without BOM) or UTF-16 with BOM, with lines ending in CR LF, LF or CR; a file that exists but cannot be
// read so (an open or read error, not a regular file, other text) is unreadable: the readers then give
// the default, IniLookup tells it apart, and the writer leaves it alone.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/words.h"

namespace platform {

// Ini files hold settings and secrets: one the writer creates is readable by its owner only.
inline constexpr unsigned kNewIniFileMode = 0600;

enum class IniRead { kFound, kMissing, kUnreadable };
// The value of the key (kFound), or whether the file, section or key is missing or the file unreadable;
// for an unreadable file problem (when given) receives the file's path and what is wrong with it.
IniRead IniLookup(std::string_view section, std::string_view key, const std::filesystem::path& file,
                  std::string& value, WORDS* problem = nullptr);

// The value (or the default, less its trailing blanks) cut to fit a buffer of bufferSize characters
// including its terminator: at most bufferSize - 1 code points. Values lose their surrounding blanks and
// one pair of matching quotes.
std::string IniGetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                         std::size_t bufferSize, const std::filesystem::path& file);
// Leading decimal digits of the value (with an optional sign, saturated to the range of int); the default
// when the key is missing or its value empty.
int IniGetInt(std::string_view section, std::string_view key, int defaultValue,
              const std::filesystem::path& file);
// Creates file (with kNewIniFileMode), section and key as needed and keeps every other line as it was.
// Writes UTF-8 through a temporary file renamed into place. False on failure, and for names or values that would not read back
// as written (line breaks, NUL, "]" in a section, "=" in a key, surrounding blanks in a name), and for an
// unreadable file. The change is made to the file as it is at the write, under its lock (IniUpdateString).
bool IniWriteString(std::string_view section, std::string_view key, std::string_view value,
                    const std::filesystem::path& file);

// A change of one key decided on the value the file holds at the moment of the change: every writer of the
// file, in this process or another (another copy of the program), takes the file's lock, reads it afresh and
// writes it back before letting go, so no change is made against an older reading and none is lost. change
// gets the key's value now (nullopt when the file, the section or the key is missing) and gives the value to
// write, or nullopt to leave the file as it is (kLeft). kFailed as IniWriteString fails; change is not asked
// when the file cannot be opened, locked or read.
enum class IniUpdate { kWritten, kLeft, kFailed };
using IniChange = std::function<std::optional<std::string>(const std::optional<std::string>& current)>;
IniUpdate IniUpdateString(std::string_view section, std::string_view key, const IniChange& change,
                          const std::filesystem::path& file);

}  // namespace platform
