#pragma once
// The administrator password, [ADMIN] LoginPwd of Config.INI: read, compared and written here only. It is taken
// as the file holds it at the moment of a login or a change, not as it was read at the start: another copy of
// the program run by the same user shares the file and may have changed it since. Every write is made under
// the file's lock against the value stored then, and leaves the file readable by its owner only.
#include <string_view>

#include "server/startup_config.h"

// At start: the stored password into config (the refusal of login, reported, when the file cannot be read). A
// clear value from an older file is cut to 15 characters, hashed and written back, unless another copy has
// changed it meanwhile: then what that copy stored is taken.
void LoadAdminPassword(StartupConfig& config);

// Whether password is the administrator password config holds; always false while login is refused.
bool VerifyAdminPassword(const StartupConfig& config, std::string_view password);

// Both refresh config's copy of the password (and its login refusal) from what they read.
enum class AdminLogin { kAccepted, kWrongPassword, kRefused /* Config.INI cannot be read: the password is unknown */ };
AdminLogin CheckAdminPassword(StartupConfig& config, std::string_view password);

enum class AdminPasswordChange { kChanged, kOldPasswordWrong, kNotStored };
// Checks oldPassword against the password stored now and stores newPassword, hashed, under the same lock, so
// a change made meanwhile by another copy is checked against and never overwritten blind. kNotStored, with
// nothing changed, when the file cannot be read or written.
AdminPasswordChange ChangeAdminPassword(StartupConfig& config, std::string_view oldPassword,
                                        std::string_view newPassword);
