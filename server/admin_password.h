#pragma once
// The administrator password as Config.INI holds it at the moment of a login or a change, not as it was read at
// the start: another copy of the program run by the same user shares the file and may have changed it since.
// Both refresh config's copy of the password (and its login refusal) from what they read.
#include <string_view>

#include "server/startup_config.h"

enum class AdminLogin { kAccepted, kWrongPassword, kRefused /* Config.INI cannot be read: the password is unknown */ };
AdminLogin CheckAdminPassword(StartupConfig& config, std::string_view password);

enum class AdminPasswordChange { kChanged, kOldPasswordWrong, kNotStored };
// Checks oldPassword and stores newPassword, hashed, under the file's lock (platform::IniUpdateString), so a
// change made meanwhile by another copy is checked against and never overwritten blind. kNotStored, with
// nothing changed, when the file cannot be read or written. The file is made readable by its owner only.
AdminPasswordChange ChangeAdminPassword(StartupConfig& config, std::string_view oldPassword,
                                        std::string_view newPassword);
