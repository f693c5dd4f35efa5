#pragma once
// The option file, SERVERCONFIG.xml: <serverconfig><config><item oid="key" value="text" .../>...</config>
// </serverconfig>. Readers share one parsed copy of the file, parsed again whenever the file changed on
// disk (also by another process). Writes replace the whole file atomically, one writer at a time, so
// readers on other threads always see a complete file. A file that cannot be used (unreadable, not an
// option file, or beyond the limits below) is reported as a problem once per change; the options then
// keep their defaults.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

inline constexpr const char* kServerConfigFileName = "SERVERCONFIG.xml";
// A larger or deeper file is refused rather than taken into memory: real option files are a few
// kilobytes and a few levels deep.
inline constexpr std::size_t kMaxOptionFileBytes = 4u << 20;
inline constexpr unsigned kMaxOptionFileDepth = 64;

// The file used by the calls below: by default kServerConfigFileName in the work folder.
std::filesystem::path GetOptionFilePath();
void SetOptionFilePath(std::filesystem::path path);

// The attribute (by default "value") of the first item whose oid is key. When the file does not load or
// no such item or attribute exists, text keeps what the caller preset and false is returned.
bool GetLocalOptionAttr(std::string_view key, std::optional<std::string_view> attribute, std::string& text);
// The value read as a decimal number (white space and a sign allowed, 0 without digits), or defaultValue
// when the file does not load or no item with a value has the key.
int GetLocalOptionInt(std::string_view key, int defaultValue);
// Prints the key's first item element with one tab per level; writes nothing and returns false when there
// is none.
bool GetLocalOptionXml(std::string_view key, std::ostream& out);
// Sets the value of the key's first item, adding the item (and the root and config elements) when missing.
// An existing file that does not parse as an option file is renamed aside (".unreadable", ".unreadable.1",
// ...) and reported before a new one is written; nothing is written when that fails, when the file is
// read-only, or when it is refused (unreadable, too large or too deep: such a file is never replaced).
// Returns whether the file now holds the value.
bool SetLocalOptionValue(std::string_view key, std::string_view value);
