#include "platform/mount_point.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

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

// The next line of text, taken from it.
std::string_view TakeLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

// The fields of an fstab line, parted by blanks and tabs.
std::vector<std::string_view> FstabFields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return fields;
    line.remove_prefix(start);
    const std::size_t end = line.find_first_of(" \t");
    fields.push_back(line.substr(0, end));
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
}

// The mount point of an fstab entry, as a mount table would write it; empty for swap, the root and a comment. One
// that is not an absolute path (as "none") is above no path.
std::string ListedPoint(std::string_view line) {
  const std::vector<std::string_view> fields = FstabFields(line);
  if (fields.size() < 2 || fields[0].front() == '#' || (fields.size() > 2 && fields[2] == "swap")) return {};
  fs::path normal = fs::path(Unescaped(fields[1])).lexically_normal();
  if (!normal.has_filename()) normal = normal.parent_path();  // "/data/" is /data
  return normal == "/" ? "" : normal.string();
}

bool IsMountedIn(std::string_view mountinfo, const std::string& point) {
  while (!mountinfo.empty()) {
    if (Unescaped(MountPointField(TakeLine(mountinfo))) == point) return true;
  }
  return false;
}

}  // namespace

fs::path MountPointIn(std::string_view mountinfo, const fs::path& resolved) {
  const std::string path = resolved.string();
  std::string found;
  while (!mountinfo.empty()) {
    const std::string point = Unescaped(MountPointField(TakeLine(mountinfo)));
    if (!point.empty() && IsAbove(point, path)) found = point;  // a later mount covers what is below it
  }
  return found;
}

fs::path UnmountedListedPointIn(std::string_view fstab, std::string_view mountinfo, const fs::path& path) {
  if (mountinfo.empty()) return {};
  const std::string at = path.string();
  std::string found;
  while (!fstab.empty()) {
    const std::string point = ListedPoint(TakeLine(fstab));
    if (point.empty() || !IsAbove(point, at) || IsMountedIn(mountinfo, point)) continue;
    if (found.empty() || point.size() < found.size()) found = point;
  }
  return found;
}

fs::path UnmountedListedPoint(const fs::path& path) {
  std::ifstream fstabFile("/etc/fstab"), mountsFile("/proc/self/mountinfo");
  const std::string fstab{std::istreambuf_iterator<char>(fstabFile), std::istreambuf_iterator<char>()};
  const std::string mounts{std::istreambuf_iterator<char>(mountsFile), std::istreambuf_iterator<char>()};
  std::error_code ec;
  fs::path given = fs::absolute(path, ec).lexically_normal();
  if (!given.has_filename()) given = given.parent_path();
  const fs::path point = UnmountedListedPointIn(fstab, mounts, given);
  if (!point.empty()) return point;
  const fs::path resolved = fs::weakly_canonical(given, ec);
  return ec ? fs::path() : UnmountedListedPointIn(fstab, mounts, resolved);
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
