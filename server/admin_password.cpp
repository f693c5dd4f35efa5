#include "server/admin_password.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/ini_file.h"
#include "platform/password.h"
#include "platform/text.h"

namespace {

// A clear password from an older file is compared as the start-up reader cuts it.
constexpr std::size_t kClearPasswordChars = 15;

// What a password is compared with: the stored hash, the default while the file sets none, or a clear value cut.
std::string ComparedPassword(const std::optional<std::string>& stored) {
  if (!stored) return kDefaultAdminPassword;
  if (platform::IsPasswordHash(*stored)) return *stored;
  return std::string(platform::CutToCodePoints(*stored, kClearPasswordChars));
}

}  // namespace

AdminLogin CheckAdminPassword(StartupConfig& config, std::string_view password) {
  std::string stored, problem;
  switch (platform::IniLookup("ADMIN", "LoginPwd", config.configIniPath, stored, &problem)) {
    case platform::IniRead::kUnreadable:
      config.adminPassword.clear();
      config.adminLoginRefusal = problem + "; administrator login is refused until it can be read";
      return AdminLogin::kRefused;
    case platform::IniRead::kMissing:
      config.adminPassword = ComparedPassword(std::nullopt);
      break;
    case platform::IniRead::kFound:
      config.adminPassword = ComparedPassword(stored);
      break;
  }
  config.adminLoginRefusal.clear();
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
  switch (platform::IniUpdateString("ADMIN", "LoginPwd", change, config.configIniPath)) {
    case platform::IniUpdate::kFailed: return AdminPasswordChange::kNotStored;
    case platform::IniUpdate::kLeft: return AdminPasswordChange::kOldPasswordWrong;
    case platform::IniUpdate::kWritten: break;
  }
  // An older file may be readable by others; it now holds a hash that is nobody else's business.
  std::error_code ec;
  std::filesystem::permissions(config.configIniPath,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
  config.adminPassword = hash;
  config.adminLoginRefusal.clear();
  return AdminPasswordChange::kChanged;
}
