#pragma once
// A folder of its own for a fuzz target's files, made once per process under the temporary folder (run.sh
// points TMPDIR at one it removes afterwards, in memory where the machine has such a folder, since the
// writers flush every file they write).
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

inline const std::filesystem::path& FuzzFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zemb-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// Empties the folder, so that one input's files do not pile up under the next.
inline void ClearFuzzFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(FuzzFolder(), ec)) {
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}
