/*
 * Works out the program's folders from the environment, and joins names from outside to a folder
 * without letting them climb out of it. A variable set to an empty text counts as unset.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {
const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}
}  // namespace

fs::path ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable link the current folder stands in, so the result then depends on where the
  // program was started.
  if (ec) return fs::current_path(ec);
  return exe.parent_path();
}

fs::path WorkDir() {
  if (const char* dir = NonEmptyEnv("ZEMB_WORK_DIR")) return fs::path(dir);
  return ExecutableDir();
}

fs::path DataDir() {
  if (const char* dir = NonEmptyEnv("ZEMB_DATA_DIR")) return fs::path(dir);
  if (const char* dir = NonEmptyEnv("XDG_CONFIG_HOME")) return fs::path(dir);
  if (const char* home = NonEmptyEnv("HOME")) return fs::path(home) / ".config";
  return fs::path(".config");
}

std::optional<fs::path> JoinInside(const fs::path& folder, std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path relative(name);
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
  // Normalising folds inner steps first: "a/../b" becomes "b" and is accepted, while "a/../../b"
  // becomes "../b" and is refused below.
  fs::path normal = relative.lexically_normal();
  if (normal.empty() || normal == ".") return std::nullopt;
  for (const auto& element : normal) {
    if (element == "..") return std::nullopt;
  }
  return folder / normal;
}

}  // namespace platform
