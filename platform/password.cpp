#include "platform/password.h"

#include <crypt.h>

#include <cstring>
#include <memory>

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
  const std::string clear(password);
  const char* hashed = crypt_r(clear.c_str(), setting, data.get());
  if (!hashed || hashed[0] == '*') return {};
  return hashed;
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
  if (stored.size() < 4 || stored[0] != '$') return false;
  if (stored.find('$', 1) == std::string_view::npos) return false;
  return !CryptWith("", std::string(stored).c_str()).empty();
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
  if (IsPasswordHash(stored)) {
    const std::string computed = CryptWith(password, std::string(stored).c_str());
    return !computed.empty() && ConstantTimeEquals(computed, stored);
  }
  return ConstantTimeEquals(password, stored);
}

}  // namespace platform
