#pragma once
// What the tests' helper programs, started as child processes, share: waiting for ever, and telling which
// descriptors they have open.
#include <dirent.h>
#include <unistd.h>

#include <string>

namespace helper_program {

[[noreturn]] inline void Hang() {
  for (;;) pause();
}

// The descriptors the process has open, "0 1 2 3".
inline std::string OpenDescriptors() {
  std::string list;
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return "?";
  const int own = dirfd(folder);
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == std::to_string(own)) continue;
    list += (list.empty() ? "" : " ") + name;
  }
  closedir(folder);
  return list;
}

}  // namespace helper_program
