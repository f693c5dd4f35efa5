#pragma once
// Salted password hashes (yescrypt through libxcrypt).
#include <string>
#include <string_view>

namespace platform {
// A new salted hash of password; empty only if the system cannot hash.
std::string HashPassword(std::string_view password);
// Whether stored has the form of the hashes HashPassword writes (yescrypt: "$y$", parameters, salt and
// hash). Only the form is checked, nothing is computed; any other value, one that looks like another
// kind of hash included, is a clear password from an older file.
bool IsPasswordHash(std::string_view stored);
// Verifies password against a stored value: a hash (IsPasswordHash) by hashing the password with its
// setting, any other value as clear text. Both comparisons run in time independent of where the texts
// differ.
bool VerifyPassword(std::string_view password, std::string_view stored);
}  // namespace platform
