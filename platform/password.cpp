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

// The characters of crypt's base-64 texts.
bool IsCryptBase64(std::string_view text) {
  return !text.empty() && text.find_first_not_of("./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
                              std::string_view::npos;
}

constexpr std::string_view kHashPrefix = "$y$";
constexpr std::size_t kYescryptHashChars = 43;
}  // namespace

std::string HashPassword(std::string_view password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting)) return {};
  return CryptWith(password, setting);
}

bool IsPasswordHash(std::string_view stored) {
  // "$y$", the parameters, "$", the salt, "$" and the 43 characters of the hash, as HashPassword writes.
  if (!stored.starts_with(kHashPrefix)) return false;
  std::string_view rest = stored.substr(kHashPrefix.size());
  for (int field = 0; field < 2; ++field) {
    const std::size_t end = rest.find('$');
    if (end == std::string_view::npos || !IsCryptBase64(rest.substr(0, end))) return false;
    rest.remove_prefix(end + 1);
  }
  return rest.size() == kYescryptHashChars && IsCryptBase64(rest);
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
  if (!IsPasswordHash(stored)) return ConstantTimeEquals(password, stored);
  // A password holding NUL cannot be hashed and matches no hash.
  const std::string computed = CryptWith(password, std::string(stored).c_str());
  return !computed.empty() && ConstantTimeEquals(computed, stored);
}

}  // namespace platform
