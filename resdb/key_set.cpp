#include "resdb/key_set.h"

#include "platform/text.h"

namespace resdb {
std::size_t KeyHash::operator()(std::string_view text) const {
  std::size_t hash = 14695981039346656037ull;  // FNV-1a of the (folded) bytes
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(ignoreCase && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash;
}

bool KeyEqual::operator()(std::string_view a, std::string_view b) const {
  // Keys mostly match in their own case: the bytes are compared before their folded forms.
  return a.size() == b.size() && (a == b || (ignoreCase && platform::EqualsNoCase(a, b)));
}
}  // namespace resdb
