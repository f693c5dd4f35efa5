#include "platform/access_refusal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/device_notice.h"

namespace platform {

namespace {

std::string UserName(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

ACCESS_REFUSAL Refusal(const std::filesystem::path& refused, bool isFolder, int error) {
  ACCESS_REFUSAL refusal{refused, isFolder, ErrorText(error)};
  refusal.byRights = error == EACCES || error == EPERM;
  if (!refusal.byRights) return refusal;
  const uid_t user = ::geteuid();
  refusal.user = UserName(user);
  struct stat status {};
  if (::stat(refused.c_str(), &status) == 0 && status.st_uid != user) refusal.otherOwner = UserName(status.st_uid);
  return refusal;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  return folder.empty() ? "." : folder;
}

}  // namespace

std::optional<ACCESS_REFUSAL> ReadRefusal(const std::filesystem::path& file) {
  if (::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) != 0 && errno != ENOENT) return Refusal(file, false, errno);
  return std::nullopt;
}

std::optional<ACCESS_REFUSAL> WriteRefusal(const std::filesystem::path& file) {
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    return Refusal(file, false, errno);
  }
  const std::filesystem::path folder = FolderOf(file);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return Refusal(folder, true, errno);
  return std::nullopt;
}

}  // namespace platform
