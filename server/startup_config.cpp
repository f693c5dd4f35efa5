#include "server/startup_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/option_file.h"
#include "platform/atomic_file.h"
#include "platform/debug_output.h"
#include "platform/ini_file.h"
#include "platform/leftover_files.h"
#include "platform/mount_point.h"
#include "platform/private_folder.h"
#include "platform/problem_report.h"
#include "platform/shell_word.h"
#include "platform/text.h"
#include "platform/user_name.h"
#include "platform/words.h"
#include "resdb/schema.h"
#include "server/admin_password.h"
#include "server/missing_disk.h"
#include "server/redund_interface.h"

namespace fs = std::filesystem;

namespace {

// Config.INI values are read whole and then cut to the characters their readers' buffers hold.
constexpr std::size_t kReadWhole = 4096;
constexpr std::size_t kShortValueChars = 15;   // a buffer of 16
constexpr std::size_t kLongValueChars = 127;   // a buffer of 128

std::string ReadIniText(std::string_view section, std::string_view key, std::string_view defaultValue,
                        std::size_t maxChars, const fs::path& file) {
  std::string value = platform::IniGetString(section, key, defaultValue, kReadWhole, file);
  return std::string(platform::CutToCodePoints(value, maxChars));
}

// Run by root as printed: the folder made or given to this user, its owner's alone.
std::string GiveFolderToUser(const fs::path& folder) {
  return "sudo install -d -m 700 -o " + platform::ShellWord(platform::EffectiveUserName()) + " " +
         platform::ShellWord(folder.string());
}

// The folder itself when it is there, else the nearest path above it that is: what a folder to be made meets.
fs::path NearestThere(fs::path path) {
  std::error_code ec;
  while (!fs::exists(path, ec) && path.has_relative_path()) path = path.parent_path();
  return path.empty() ? fs::path(".") : path;
}

// Whether this user may move the file aside in its folder: write into the folder, and in a folder whose sticky
// bit is set (as /tmp's is), own the file or the folder. A folder on a read-only disk lets nobody move it.
bool MayMoveAside(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno != EACCES;
  struct stat above {}, own {};
  if (::stat(folder.c_str(), &above) != 0 || ::lstat(file.c_str(), &own) != 0) return true;
  const uid_t user = ::geteuid();
  return (above.st_mode & S_ISVTX) == 0 || user == 0 || own.st_uid == user || above.st_uid == user;
}

// What gets the user a work folder at folder where this one could not be made or written (what is said before
// the advice): neither root's command nor another user's right helps when a file stands where a folder must be,
// or when the disk is mounted read-only.
platform::WORDS FolderAdvice(const fs::path& folder, const platform::WORDS& what, const platform::WORDS& rootsWay) {
  const fs::path there = NearestThere(folder);
  std::error_code ec;
  if (!fs::is_directory(there, ec)) {
    const std::string file = platform::ShellWord(there.string());
    const std::string move = std::string(MayMoveAside(there) ? "" : "sudo ") + "mv " + file + " " + file + ".aside";
    return what + platform::WORDS{"; " + there.string() + " is a file, not a folder: move it aside (" + move +
                                      ") or name another folder in ZEMB_WORK_DIR",
                                  "；" + there.string() + " 是文件，不是文件夹：请把它移开（" + move +
                                      "），或在 ZEMB_WORK_DIR 中指定另一个文件夹"};
  }
  struct statvfs disk {};
  if (::statvfs(there.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0) {
    const std::string mount = platform::ShellWord(platform::MountPointOf(there).string());
    return what + platform::WORDS{"; the disk it is on is mounted read-only: remount it writable (sudo mount -o "
                                      "remount,rw " + mount + ") or name a folder on another disk in ZEMB_WORK_DIR",
                                  "；它所在的磁盘以只读方式挂载：请重新以可写方式挂载（sudo mount -o remount,rw " + mount +
                                      "），或在 ZEMB_WORK_DIR 中指定另一块磁盘上的文件夹"};
  }
  return what + rootsWay;
}

}  // namespace

// The folders above are made as the data folder's are; the work folder itself is its owner's alone, since it
// keeps the store with the users' password hashes.
bool MakeWorkFolder(const fs::path& folder, platform::WORDS* error) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  platform::WORDS why;
  if (platform::CreateFoldersAbove(folder, &why) && platform::CreatePrivateFolder(folder, &why)) return true;
  if (!error) return false;
  const std::string advice = GiveFolderToUser(folder);
  *error = FolderAdvice(folder,
                        {"the work folder " + folder.string() + " cannot be made (" + why.en + ")",
                         "工作文件夹 " + folder.string() + " 无法创建（" + why.zh + "）"},
                        {"; name a folder this user may make in ZEMB_WORK_DIR, or let root make this one once for the "
                         "user: " + advice,
                         "；请在 ZEMB_WORK_DIR 中指定当前用户能创建的文件夹，或由 root 为该用户创建此文件夹一次：" + advice});
  return false;
}

bool WorkFolderTakesTheStore(const fs::path& folder, platform::WORDS& error) {
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return true;
  const platform::WORDS reason = platform::SystemWords(errno);
  const std::string advice = GiveFolderToUser(folder);
  error = FolderAdvice(folder,
                       {"the work folder " + folder.string() + " cannot be written (" + reason.en + ")",
                        "工作文件夹 " + folder.string() + " 无法写入（" + reason.zh + "）"},
                       {"; name a folder this user may write in ZEMB_WORK_DIR, or let root give this one to the user "
                        "once: " + advice,
                        "；请在 ZEMB_WORK_DIR 中指定当前用户能写入的文件夹，或由 root 将此文件夹交给该用户一次：" + advice});
  return false;
}

namespace {

// Removes what writers killed during an earlier run left beside the files they were writing.
void RemoveLeftovers(const StartupConfig& config) {
  std::vector<fs::path> removed = platform::RemoveTemporariesOfEndedWriters(config.configIniPath);
  const fs::path work(config.workFolder);
  for (auto& path : platform::RemoveTemporariesOfEndedWriters(work / kServerConfigFileName)) removed.push_back(path);
  for (auto& path : platform::RemoveFilesOfEndedWriters(work, std::string(kResourceDbName) + resdb::kCreatingMarker)) removed.push_back(path);
  for (auto& path : platform::RemoveFilesOfEndedWriters(work / kModeDataFolderName, platform::kTemporaryMarker)) {
    removed.push_back(path);
  }
  for (const auto& path : removed) platform::DebugOutput("removed " + path.string() + ", left by a write that was cut off");
}

StartupConfig& Published() {
  static StartupConfig published;
  return published;
}

}  // namespace

StartupConfig LoadStartupConfig(const fs::path& dataDir, const fs::path& workDir) {
  StartupConfig config;
  config.dataFolder = dataDir / kProductFolderName;
  std::error_code ec;
  fs::create_directories(config.dataFolder, ec);
  if (ec) platform::DebugOutput("cannot create " + config.dataFolder.string() + ": " + ec.message());
  config.configIniPath = config.dataFolder / kConfigIniName;

  config.workFolder = workDir.string();
  if (config.workFolder.empty() || config.workFolder.back() != '/') config.workFolder += '/';
  // A work folder or a store whose disk is not there yet: nothing is made on the disk beneath its mount point.
  const std::optional<platform::WORDS> missingDisk = MissingDisk(config.workFolder);
  platform::WORDS workFolderError;
  const bool workFolderThere =
      !missingDisk && MakeWorkFolder(fs::path(config.workFolder).parent_path(), &workFolderError);
  RemoveLeftovers(config);

  LoadAdminPassword(config);
  config.uiLanguage = kInterfaceLanguage;
  config.uiLayout = ReadUiLayout(config.configIniPath);

  const fs::path store = fs::path(config.workFolder) / kResourceDbName;
  if (missingDisk) {
    config.databaseError = *missingDisk;
  } else if (!workFolderThere) {
    config.databaseError = workFolderError;  // the store has no folder to be made in
  } else if (!fs::exists(store, ec) && !WorkFolderTakesTheStore(store.parent_path(), workFolderError)) {
    config.databaseError = workFolderError;  // told as the folder, not as what SQLite makes of it
  } else {
    const auto created = resdb::CreateResourceDatabase(store, kDefaultAdminPassword);
    if (created.outcome == resdb::SchemaCreation::kFailed) config.databaseError = platform::WORDS::Same(created.error);
  }
  return config;
}

std::string ReadAppTitle(const fs::path& configIniPath) {
  return ReadIniText("APPTITLE", "Title", kDefaultAppTitle, kLongValueChars, configIniPath);
}

std::string ReadUiLayout(const fs::path& configIniPath) {
  return ReadIniText("UILAYOUT", "Layout", kDefaultUiLayout, kShortValueChars, configIniPath);
}

std::string ReadLogoFileName(const fs::path& configIniPath) {
  return ReadIniText("LOGOIMG", "ImgFile", "", kLongValueChars, configIniPath);
}

void PublishStartupConfig(StartupConfig config) { Published() = std::move(config); }

const StartupConfig& CurrentStartupConfig() { return Published(); }
