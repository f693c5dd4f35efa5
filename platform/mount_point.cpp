#include "platform/mount_point.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// The table writes a space, a tab, a line end and a backslash in a path as "\" and three octal digits.
std::string Unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        text += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

// The fifth field of a mountinfo line: the mount point.
std::string_view MountPointField(std::string_view line) {
  std::size_t start = 0;
  for (int field = 0; field < 4; ++field) {
    start = line.find(' ', start);
    if (start == std::string_view::npos) return {};
    ++start;
  }
  return line.substr(start, line.find(' ', start) - start);
}

bool IsAbove(const std::string& folder, const std::string& path) {
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

fs::path MountPointIn(std::string_view mountinfo, const fs::path& resolved) {
  const std::string path = resolved.string();
  std::string found;
  while (!mountinfo.empty()) {
    const std::size_t end = mountinfo.find('\n');
    const std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
    const std::string point = Unescaped(MountPointField(line));
    if (!point.empty() && IsAbove(point, path)) found = point;  // a later mount covers what is below it
  }
  return found;
}

fs::path MountPointOf(const fs::path& path) {
  std::error_code ec;
  const fs::path resolved = fs::canonical(path, ec);
  std::ifstream file("/proc/self/mountinfo");
  const std::string table{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (ec || table.empty()) return path;
  const fs::path point = MountPointIn(table, resolved);
  return point.empty() ? path : point;
}

}  // namespace platform
