#pragma once
// Whether this process may change a file in place and make files beside it (a journal), asked of the
// system after a write failed, so that the user hears which file or folder refuses it and how to get it.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

struct WRITE_REFUSAL {
  std::filesystem::path refused;  // the file, or its folder
  bool isFolder = false;
  std::string reason;  // the system's words ("Permission denied", "Read-only file system")
  // Set when the refusal is this user's rights (not the medium's): this process's user, and the owner of what
  // refuses it when that is another user (empty when it is this user's own). Names, or numbers without one.
  bool byRights = false;
  std::string user;
  std::string otherOwner;
};

// What refuses this process's writes to file (its own rights, not the real user's); nullopt when the file
// and its folder may both be written.
std::optional<WRITE_REFUSAL> WriteRefusal(const std::filesystem::path& file);

}  // namespace platform
