#include "server/missing_disk.h"

#include <unistd.h>

#include <string>
#include <system_error>

#include "platform/mount_point.h"
#include "platform/shell_word.h"
#include "server/startup_config.h"

namespace fs = std::filesystem;

namespace {

// The work folder as given, without the "/" the program's own form ends with.
fs::path FolderOf(const fs::path& workFolder) {
  return workFolder.has_filename() || !workFolder.has_parent_path() ? workFolder : workFolder.parent_path();
}

// A link on the work folder's way whose target is missing.
struct LINK_LEADING_NOWHERE {
  fs::path link;  // named by its folder's own path, so that the advice to remove it removes that link
  fs::path target;
  bool isTheFolder = false;  // else the folder lies below it
};

// The folder's own link or the link above it whose target is missing, found as the system resolves the path ("..",
// too).
std::optional<LINK_LEADING_NOWHERE> LinkLeadingNowhere(const fs::path& folder) {
  std::error_code ec;
  const fs::path whole = fs::absolute(folder, ec);
  fs::path on;
  for (const fs::path& part : whole) {
    if (part.empty()) continue;
    on /= part;
    const auto target = resdb::MissingLinkTarget(on);
    if (!target) continue;
    const fs::path above = fs::canonical(on.parent_path(), ec);
    return LINK_LEADING_NOWHERE{ec ? on : above / on.filename(), *target, on == whole};
  }
  return std::nullopt;
}

platform::WORDS LinkWords(const fs::path& folder, const LINK_LEADING_NOWHERE& found) {
  const std::string work = folder.string(), link = found.link.string(), missing = found.target.string();
  const std::string remove = "rm " + platform::ShellWord(link);
  const platform::WORDS what =
      found.isTheFolder
          ? platform::WORDS{"the work folder " + work + " is a symbolic link to " + missing,
                            "工作文件夹 " + work + " 是指向 " + missing + " 的符号链接，而该文件夹不存在"}
          : platform::WORDS{"the work folder " + work + " lies below the symbolic link " + link + " to " + missing,
                            "工作文件夹 " + work + " 位于符号链接 " + link + " 之下，该链接指向的 " + missing + " 不存在"};
  return what + platform::WORDS{", which is not there: this start goes no further; mount the disk that holds it, or "
                                "remove the link to make a new work folder: " + remove,
                                "，本次启动不再继续；请挂载存放它的磁盘，或删除该链接以新建工作文件夹：" + remove};
}

platform::WORDS UnmountedWords(const fs::path& folder, const fs::path& point) {
  // Root mounts it as printed; another user asks root.
  const std::string mount =
      std::string(::geteuid() == 0 ? "" : "sudo ") + "mount " + platform::ShellWord(point.string());
  return {"the work folder " + folder.string() + " is on the mount point " + point.string() +
              ", which /etc/fstab lists but is not mounted: this start goes no further; mount it: " + mount,
          "工作文件夹 " + folder.string() + " 位于 /etc/fstab 所列的挂载点 " + point.string() +
              " 上，而它尚未挂载，本次启动不再继续；请挂载它：" + mount};
}

}  // namespace

std::optional<platform::WORDS> MissingDisk(const fs::path& workFolder) {
  const fs::path folder = FolderOf(workFolder);
  if (const auto link = LinkLeadingNowhere(folder)) return LinkWords(folder, *link);
  const fs::path point = platform::UnmountedListedPoint(folder);
  if (!point.empty()) return UnmountedWords(folder, point);
  const fs::path store = folder / kResourceDbName;
  if (const auto target = resdb::MissingLinkTarget(store)) return resdb::MissingLinkTargetWords(store, *target);
  return std::nullopt;
}
