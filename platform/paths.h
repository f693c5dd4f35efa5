#pragma once
// Where the program keeps its files.
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Folder of the running executable (from /proc/self/exe).
std::filesystem::path ExecutableDir();
// $ZEMB_WORK_DIR when set and not empty, else the executable's folder.
std::filesystem::path WorkDir();
// Per-machine application-data folder: $ZEMB_DATA_DIR, else ${XDG_CONFIG_HOME:-$HOME/.config}.
std::filesystem::path DataDir();
// folder/name when name (from outside) is a plain relative name that stays inside folder after
// normalisation; nullopt for absolute names, "..", empty names or names holding NUL.
std::optional<std::filesystem::path> JoinInside(const std::filesystem::path& folder, std::string_view name);

}  // namespace platform
