#pragma once
// Salted password hashes (yescrypt through libxcrypt).
#include <string>
#include <string_view>

namespace platform {
// A new salted hash of password; empty only if the system cannot hash.
std::string HashPassword(std::string_view password);
// Whether stored is a hash this module (or libxcrypt) produced, as opposed to a legacy clear value.
bool IsPasswordHash(std::string_view stored);
// Verifies password against a hash; a stored value that is not a hash compares as clear text. Both
// comparisons run in time independent of where the texts differ.
bool VerifyPassword(std::string_view password, std::string_view stored);
}  // namespace platform
