#pragma once
// The start-up configuration: the data folder with Config.INI, the administrator password, the interface
// layout and language, the work folder, and the first-start creation of Resource.db.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

inline constexpr const char* kProductFolderName = "ZEMB";
inline constexpr const char* kConfigIniName = "Config.INI";
inline constexpr const char* kResourceDbName = "Resource.db";
inline constexpr const char* kOptionFileName = "SERVERCONFIG.xml";
// The administrator password of a new installation: the default of the setting [ADMIN] LoginPwd.
inline constexpr const char* kDefaultAdminPassword = "583920";
inline constexpr const char* kDefaultUiLayout = "UI2";
inline constexpr const char* kDefaultAppTitle = "ZEMB";

struct StartupConfig {
  std::filesystem::path dataFolder;     // <application data>/ZEMB
  std::filesystem::path configIniPath;  // dataFolder/Config.INI
  // A salted hash of the administrator password; the clear password is kept nowhere.
  std::string adminPasswordHash;
  std::string uiLanguage;         // always "chs"
  std::string uiLayout;           // [UILAYOUT] Layout, "UI1" or "UI2"
  std::string workFolder;         // ends with "/"
  std::filesystem::path optionFilePath;  // workFolder/SERVERCONFIG.xml
  // Why Resource.db could not be created; empty when it exists or was created.
  std::string databaseError;
};

// Creates a new resource database in the given file (which does not exist yet) from the schema script.
// Returns an empty text on success, else why it failed.
using DatabaseCreator = std::function<std::string(const std::filesystem::path& file)>;

// Reads the start-up configuration: creates dataDir/ZEMB when missing, reads Config.INI there, and creates
// Resource.db in the work folder when it is missing. The database is built under a temporary name and
// renamed into place only when complete, so a failed first start leaves no half-made Resource.db.
// A stored administrator password that is not a hash is cut to 15 characters, hashed and written back.
StartupConfig LoadStartupConfig(const std::filesystem::path& dataDir, const std::filesystem::path& workDir,
                                const DatabaseCreator& createDatabase);

// [APPTITLE] Title of Config.INI (default "ZEMB", at most 127 characters): the main window's title.
std::string ReadAppTitle(const std::filesystem::path& configIniPath);

// Whether password is the administrator password.
bool VerifyAdminPassword(const StartupConfig& config, std::string_view password);

// The configuration of this process, published by the run sequence on the main thread once start-up has
// read it, before any other thread runs; afterwards it is only read. The work folder's text stays valid
// until the next publication.
void PublishStartupConfig(StartupConfig config);
const StartupConfig& CurrentStartupConfig();
