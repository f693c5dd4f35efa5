/*
 * Turns the option's text into a list of existing folders, each held once in normal form. The list
 * is built from the disk without the lock and then swapped in under it, so readers see the old
 * list or the new one, never a partial one.
 */
#include "core/sdk_path_option.h"

#include <algorithm>
#include <system_error>

#include "core/string_utils.h"
#include "core/work_folder.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> SortedSubfolders(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  // A missing folder gives an empty list; an error on the way ends the scan and keeps what was
  // found.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

fs::path C3RdSdkPath::DefaultWorkFolder() { return fs::path(GetWorkFolder()); }

C3RdSdkPath::C3RdSdkPath(fs::path workFolder)
    : CLocalSysOpt(kKey, "", DeferLoad{}), workFolder_(std::move(workFolder)) {
  // Runs here because during the base constructor workFolder_ is not yet set and virtual calls do
  // not reach this class.
  Load();
}

RESULT_PAIR C3RdSdkPath::CheckValue(std::string_view text) {
  std::vector<fs::path> candidates;
  for (const std::string& piece : SplitNonEmpty(text, ';')) candidates.emplace_back(piece);
  const fs::path extSdk = workFolder_ / "ext_sdk";
  candidates.push_back(extSdk);
  for (fs::path& sub : SortedSubfolders(extSdk)) candidates.push_back(std::move(sub));

  std::vector<fs::path> folders;
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    if (!fs::is_directory(candidate, ec)) continue;
    fs::path normal = candidate.lexically_normal();
    if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();  // "a/b/"
    // "a/b/" and "a/./b" both become "a/b"; the first one keeps its place in the search order.
    if (std::find(folders.begin(), folders.end(), normal) == folders.end()) folders.push_back(std::move(normal));
  }
  std::lock_guard lock(foldersMutex_);
  folders_ = std::move(folders);
  return kSysOptOk;
}

std::vector<fs::path> C3RdSdkPath::GetSearchFolders() const {
  std::lock_guard lock(foldersMutex_);
  return folders_;
}
