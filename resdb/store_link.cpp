#include "resdb/store_link.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/shell_word.h"

namespace resdb {
namespace fs = std::filesystem;

namespace {
// As the system's own limit on the links one path may go through.
constexpr int kMostLinks = 40;
}  // namespace

std::optional<fs::path> MissingLinkTarget(const fs::path& store) {
  // Something has the name, yet nothing is at its end: a link.
  struct stat link {}, target {};
  if (::lstat(store.c_str(), &link) != 0) return std::nullopt;
  if (::stat(store.c_str(), &target) == 0 || (errno != ENOENT && errno != ENOTDIR)) return std::nullopt;
  // Where the missing file would be: the last link's target.
  fs::path at = store;
  std::error_code ec;
  for (int links = 0; links < kMostLinks && fs::is_symlink(fs::symlink_status(at, ec)); ++links) {
    const fs::path next = fs::read_symlink(at, ec);
    if (ec) break;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  const fs::path shown = fs::weakly_canonical(at, ec);
  return ec ? at : shown;
}

platform::WORDS MissingLinkTargetWords(const fs::path& store, const fs::path& target) {
  const std::string link = store.string(), missing = target.string();
  const std::string remove = "rm " + platform::ShellWord(link);
  return {"the store " + link + " is a symbolic link to " + missing + ", which is not there: this start goes no " +
              "further; mount the disk that holds it, or remove the link to make a new store in the work folder: " +
              remove,
          "存储 " + link + " 是指向 " + missing + " 的符号链接，而该文件不存在，本次启动不再继续；请挂载存放它的磁盘，" +
              "或删除该链接以在工作文件夹中新建存储：" + remove};
}

}  // namespace resdb
