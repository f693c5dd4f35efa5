#include "server/startup_config.h"

#include <system_error>
#include <utility>

#include "platform/debug_output.h"
#include "platform/ini_file.h"
#include "platform/password.h"
#include "platform/text.h"
#include "resdb/schema.h"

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

std::string ReadAdminPasswordHash(const fs::path& configIni) {
  // No default is passed in: a missing key must be told apart from a stored value.
  const std::string kMissing(1, '\x01');
  std::string stored = platform::IniGetString("ADMIN", "LoginPwd", kMissing, kReadWhole, configIni);
  if (stored == kMissing) return platform::HashPassword(kDefaultAdminPassword);
  if (platform::IsPasswordHash(stored)) return stored;
  // A clear password from an older file: keep what the old reader kept, store it hashed from now on.
  std::string hash = platform::HashPassword(platform::CutToCodePoints(stored, kShortValueChars));
  if (!hash.empty()) {
    if (platform::IniWriteString("ADMIN", "LoginPwd", hash, configIni)) {
      std::error_code ec;
      fs::permissions(configIni, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    } else {
      platform::DebugOutput("Config.INI: the administrator password could not be stored as a hash");
    }
  }
  return hash;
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

  config.adminPasswordHash = ReadAdminPasswordHash(config.configIniPath);
  config.uiLanguage = "chs";
  config.uiLayout = ReadIniText("UILAYOUT", "Layout", kDefaultUiLayout, kShortValueChars, config.configIniPath);

  config.workFolder = workDir.string();
  if (config.workFolder.empty() || config.workFolder.back() != '/') config.workFolder += '/';

  const auto created = resdb::CreateResourceDatabase(fs::path(config.workFolder) / kResourceDbName,
                                                     kDefaultAdminPassword);
  if (created.outcome == resdb::SchemaCreation::kFailed) config.databaseError = created.error;
  return config;
}

std::string ReadAppTitle(const fs::path& configIniPath) {
  return ReadIniText("APPTITLE", "Title", kDefaultAppTitle, kLongValueChars, configIniPath);
}

bool VerifyAdminPassword(const StartupConfig& config, std::string_view password) {
  return !config.adminPasswordHash.empty() && platform::VerifyPassword(password, config.adminPasswordHash);
}

void PublishStartupConfig(StartupConfig config) { Published() = std::move(config); }

const StartupConfig& CurrentStartupConfig() { return Published(); }
