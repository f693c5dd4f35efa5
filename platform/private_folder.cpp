#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {
bool CreatePrivateFolder(const std::filesystem::path& folder, WORDS* error) {
  const auto fail = [&](const WORDS& what) {
    const WORDS reason = SystemWords(errno);
    if (error) *error = what + WORDS{" " + folder.string() + ": ", " " + folder.string() + "："} + reason;
    return false;
  };
  if (::mkdir(folder.c_str(), 0700) != 0) {
    if (errno != EEXIST) return fail({"cannot create", "无法创建"});
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) return true;
    // The system's reason (File exists) would say nothing more.
    if (error) *error = WORDS{"not a folder: " + folder.string(), folder.string() + " 不是文件夹"};
    return false;
  }
  // The umask may have taken the owner's own rights; the mode is set on the folder made, never through a link.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail({"cannot open", "无法打开"});
  const bool set = ::fchmod(fd, 0700) == 0;
  const int savedErrno = errno;
  ::close(fd);
  errno = savedErrno;
  return set || fail({"cannot protect", "无法限制访问权限"});
}

bool CreateFoldersAbove(const std::filesystem::path& folder, WORDS* error) {
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  for (auto above = folder.parent_path(); !above.empty() && !std::filesystem::exists(above, ec);
       above = above.parent_path()) {
    missing.push_back(above);
    if (above == above.parent_path()) break;
  }
  for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
    // Another program may make it meanwhile; what is there must be a folder all the same.
    if (::mkdir(made->c_str(), 0777) == 0) continue;
    const int failure = errno;
    if (failure == EEXIST && std::filesystem::is_directory(*made, ec)) continue;
    if (error) *error = WORDS{"cannot create " + made->string() + ": ", "无法创建 " + made->string() + "："} + SystemWords(failure);
    return false;
  }
  return true;
}
}  // namespace platform
