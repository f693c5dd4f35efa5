/*
 * Sweeps one folder: a process id is parsed from names that start with the prefix, and the entry
 * is deleted once that process has ended; the variant for a target file only derives folder and
 * prefix.
 */
#include "platform/leftover_files.h"

#include <unistd.h>

#include <charconv>
#include <string>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/lock_holder.h"

namespace platform {
namespace fs = std::filesystem;

namespace {
// The writer's process id in the name, when it has the form prefix, digits, then nothing or "-".
bool WriterOf(std::string_view name, std::string_view prefix, pid_t& pid) {
  if (!name.starts_with(prefix)) return false;
  const std::string_view rest = name.substr(prefix.size());
  long long value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // from_chars accepts a minus sign, so "-5" parses and is dropped by the value check; the upper
  // limit keeps the cast below lossless.
  if (ec != std::errc() || end == rest.data() || value <= 0 || value > 0x7fffffff) return false;
  if (end != rest.data() + rest.size() && *end != '-') return false;
  pid = static_cast<pid_t>(value);
  return true;
}

// A number since given to an unrelated process counts as running, so that file stays.
bool IsRunning(pid_t pid) { return pid == ::getpid() || ProcessLives(pid); }
}  // namespace

std::vector<fs::path> RemoveFilesOfEndedWriters(const fs::path& folder, std::string_view prefix) {
  std::vector<fs::path> removed;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    pid_t pid = 0;
    if (!WriterOf(it->path().filename().string(), prefix, pid) || IsRunning(pid)) continue;
    std::error_code typeError;
    // Looks at a link itself, not its target, so a dangling one is still removed.
    const fs::file_status status = it->symlink_status(typeError);
    if (typeError || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) removed.push_back(it->path());
  }
  return removed;
}

std::vector<fs::path> RemoveTemporariesOfEndedWriters(const fs::path& file) {
  // For a bare "a.ini" parent_path is empty, which directory_iterator cannot open.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  return RemoveFilesOfEndedWriters(folder, file.filename().string() + kTemporaryMarker);
}

}  // namespace platform
