#pragma once
// "3RD_SDK_PATH": folders (separated by ";") where plug-ins and their libraries are looked for.
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/local_sys_opt.h"

class C3RdSdkPath : public CLocalSysOpt {
 public:
  static constexpr const char* kKey = "3RD_SDK_PATH";
  // workFolder holds the "ext_sdk" folder whose subfolders are searched as well.
  explicit C3RdSdkPath(std::filesystem::path workFolder = DefaultWorkFolder());
  // Rebuilds the search folders: the configured ones in their order, then "ext_sdk" and its subfolders
  // (by name); folders that do not exist and repeats are left out. The process's own search path is left
  // as it is: loaders take the folders from here.
  RESULT_PAIR CheckValue(std::string_view text) override;
  std::vector<std::filesystem::path> GetSearchFolders() const;

 private:
  static std::filesystem::path DefaultWorkFolder();
  const std::filesystem::path workFolder_;
  mutable std::mutex foldersMutex_;
  std::vector<std::filesystem::path> folders_;
};
