/*
 * Asks the system whether this process may read or write a path, and describes a failure.
 * AT_EACCESS checks the effective user, the same one Refusal names. A write is tested on the file
 * first, then on its folder.
 */
#include "platform/access_refusal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/user_name.h"
#include "platform/words.h"

namespace platform {

namespace {

ACCESS_REFUSAL Refusal(const std::filesystem::path& refused, bool isFolder, int error) {
  ACCESS_REFUSAL refusal{refused, isFolder, SystemWords(error)};
  refusal.byRights = error == EACCES || error == EPERM;
  if (!refusal.byRights) return refusal;
  const uid_t user = ::geteuid();
  refusal.user = UserName(user);
  struct stat status {};
  // When stat fails, otherOwner simply stays empty.
  if (::stat(refused.c_str(), &status) == 0 && status.st_uid != user) refusal.otherOwner = UserName(status.st_uid);
  return refusal;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  // A bare name such as "a.db" has an empty parent path, so the current folder is tested.
  return folder.empty() ? "." : folder;
}

}  // namespace

std::optional<ACCESS_REFUSAL> ReadRefusal(const std::filesystem::path& file) {
  if (::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) != 0 && errno != ENOENT) return Refusal(file, false, errno);
  return std::nullopt;
}

std::optional<ACCESS_REFUSAL> WriteRefusal(const std::filesystem::path& file) {
  // A missing file is no refusal in itself; whether it can be made depends on the folder.
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    return Refusal(file, false, errno);
  }
  const std::filesystem::path folder = FolderOf(file);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return Refusal(folder, true, errno);
  return std::nullopt;
}

}  // namespace platform
