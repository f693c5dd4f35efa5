#include "platform/password.h"

#include <crypt.h>

#include <cstring>
#include <memory>
#include <string>

namespace platform {
namespace {
// Equal-length compare that does not stop at the first difference.
bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  unsigned char diff = static_cast<unsigned char>(a.size() != b.size());
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  // Also walk the rest of the longer text so the time does not tell the shorter length.
  for (std::size_t i = n; i < a.size() || i < b.size(); ++i) diff |= 1;
  return diff == 0;
}

std::string CryptWith(std::string_view password, const char* setting) {
  if (password.find('\0') != std::string_view::npos) return {};
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  std::string clear(password);
  const char* hashed = crypt_r(clear.c_str(), setting, data.get());
  std::string result = hashed && hashed[0] != '*' ? hashed : "";
  // Leave no copy of the password behind in memory that is given back.
  explicit_bzero(clear.data(), clear.size());
  explicit_bzero(data.get(), sizeof(crypt_data));
  return result;
}

// The cheap part of the test for a hash ("$id$..."); crypt decides the rest.
bool LooksLikeHash(std::string_view stored) {
  return stored.size() >= 4 && stored[0] == '$' && stored.find('$', 1) != std::string_view::npos &&
         stored.find('\0') == std::string_view::npos;
}
}  // namespace

std::string HashPassword(std::string_view password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting)) return {};
  return CryptWith(password, setting);
}

bool IsPasswordHash(std::string_view stored) {
  // Modular-crypt hashes: "$id$...". A clear password from an older file would have to start with "$"
  // and contain a further "$" and be accepted by crypt to pass, which is what libxcrypt itself checks.
  return LooksLikeHash(stored) && !CryptWith("", std::string(stored).c_str()).empty();
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
  if (LooksLikeHash(stored)) {
    // One hashing run both verifies and tells a hash from a clear value, since crypt refuses any
    // setting it does not know. A password holding NUL cannot be hashed and matches no hash.
    if (password.find('\0') != std::string_view::npos) return false;
    const std::string computed = CryptWith(password, std::string(stored).c_str());
    if (!computed.empty()) return ConstantTimeEquals(computed, stored);
  }
  return ConstantTimeEquals(password, stored);
}

}  // namespace platform
