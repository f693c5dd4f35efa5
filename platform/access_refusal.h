#pragma once
// Whether this process may read a file, or change it in place and make files beside it (a journal), asked of
// the system after an open or a write failed, so that the user hears which file or folder refuses it and how
// to get it.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/words.h"

namespace platform {

struct ACCESS_REFUSAL {
  std::filesystem::path refused;  // the file, or its folder
  bool isFolder = false;
  WORDS reason;  // the system's words ("Permission denied", "Read-only file system")
  // Set when the refusal is this user's rights (not the medium's): this process's user, and the owner of what
  // refuses it when that is another user (empty when it is this user's own). Names, or numbers without one.
  bool byRights = false;
  std::string user;
  std::string otherOwner;
};

// What refuses this process's reads of file, in a folder it may enter (its own rights, not the real user's);
// nullopt when it may read it or the file is missing.
std::optional<ACCESS_REFUSAL> ReadRefusal(const std::filesystem::path& file);

// What refuses this process's writes to file; nullopt when the file and its folder may both be written.
std::optional<ACCESS_REFUSAL> WriteRefusal(const std::filesystem::path& file);

}  // namespace platform
