#include "server/admin_password.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/debug_output.h"
#include "platform/ini_file.h"
#include "platform/password.h"
#include "platform/problem_report.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "ADMIN";
constexpr const char* kKey = "LoginPwd";
// A clear password from an older file is taken as the reader of older versions cut it: 15 characters.
constexpr std::size_t kClearPasswordChars = 15;

// What a password is compared with: the stored hash, the default while the file sets none, or a clear value cut.
std::string ComparedPassword(const std::optional<std::string>& stored) {
  if (!stored) return kDefaultAdminPassword;
  if (platform::IsPasswordHash(*stored)) return *stored;
  return std::string(platform::CutToCodePoints(*stored, kClearPasswordChars));
}

// The stored password as the file holds it now into config; false, with the refusal in config, when the file
// cannot be read. stored receives the value itself (nullopt while the file sets none).
bool ReadStoredPassword(StartupConfig& config, std::optional<std::string>& stored) {
  std::string value;
  platform::WORDS problem;
  switch (platform::IniLookup(kSection, kKey, config.configIniPath, value, &problem)) {
    case platform::IniRead::kUnreadable:
      config.adminPassword.clear();
      config.adminLoginRefusal =
          problem + platform::WORDS{"; administrator login is refused until it can be read", "；在能读取它之前，管理员无法登录"};
      return false;
    case platform::IniRead::kMissing:
      stored.reset();
      break;
    case platform::IniRead::kFound:
      stored = std::move(value);
      break;
  }
  config.adminPassword = ComparedPassword(stored);
  config.adminLoginRefusal = {};
  return true;
}

// Every write of the password: change decides on the value stored now, under the file's lock. A written file is
// its owner's alone, also an older one that others could read: it holds a hash that is nobody else's business.
platform::IniUpdate WritePassword(const fs::path& file, const platform::IniChange& change) {
  const platform::IniUpdate outcome = platform::IniUpdateString(kSection, kKey, change, file);
  if (outcome == platform::IniUpdate::kWritten) {
    std::error_code ec;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  }
  return outcome;
}

}  // namespace

void LoadAdminPassword(StartupConfig& config) {
  std::optional<std::string> stored;
  if (!ReadStoredPassword(config, stored)) {
    platform::ReportProblem(config.adminLoginRefusal);
    return;
  }
  if (!stored || platform::IsPasswordHash(*stored)) return;
  // Hashed as the file holds it under the lock, which another copy may have changed since the reading above.
  std::string hash;
  bool unhashed = false;
  const auto hashClearValue = [&](const std::optional<std::string>& now) -> std::optional<std::string> {
    config.adminPassword = ComparedPassword(now);
    if (!now || platform::IsPasswordHash(*now)) return std::nullopt;  // that copy stored a hash, or took it away
    hash = platform::HashPassword(config.adminPassword);
    unhashed = hash.empty();
    if (unhashed) return std::nullopt;
    return hash;
  };
  const platform::IniUpdate outcome = WritePassword(config.configIniPath, hashClearValue);
  if (outcome == platform::IniUpdate::kWritten) {
    config.adminPassword = hash;
  } else if (outcome == platform::IniUpdate::kFailed || unhashed) {
    platform::DebugOutput("Config.INI: the administrator password could not be stored as a hash");
  }
}

bool VerifyAdminPassword(const StartupConfig& config, std::string_view password) {
  return config.adminLoginRefusal.empty() && platform::VerifyPassword(password, config.adminPassword);
}

AdminLogin CheckAdminPassword(StartupConfig& config, std::string_view password) {
  std::optional<std::string> stored;
  if (!ReadStoredPassword(config, stored)) return AdminLogin::kRefused;
  return platform::VerifyPassword(password, config.adminPassword) ? AdminLogin::kAccepted : AdminLogin::kWrongPassword;
}

AdminPasswordChange ChangeAdminPassword(StartupConfig& config, std::string_view oldPassword,
                                        std::string_view newPassword) {
  const std::string hash = platform::HashPassword(newPassword);
  if (hash.empty()) return AdminPasswordChange::kNotStored;
  // Checked against the password stored now, under the lock the write is made under.
  const auto change = [&](const std::optional<std::string>& stored) -> std::optional<std::string> {
    if (!platform::VerifyPassword(oldPassword, ComparedPassword(stored))) return std::nullopt;
    return hash;
  };
  switch (WritePassword(config.configIniPath, change)) {
    case platform::IniUpdate::kFailed: return AdminPasswordChange::kNotStored;
    case platform::IniUpdate::kLeft: return AdminPasswordChange::kOldPasswordWrong;
    case platform::IniUpdate::kWritten: break;
  }
  config.adminPassword = hash;
  config.adminLoginRefusal = {};
  return AdminPasswordChange::kChanged;
}
