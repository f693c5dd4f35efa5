#include "resdb/key_set.h"

#include <cstdint>
#include <cstring>

#include "platform/text.h"

namespace resdb {
namespace {
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The eight bytes with ASCII capitals made small, all at once: a byte is a capital when adding 0x80 - 'A'
// to its low seven bits carries into its high bit and adding 0x80 - 'Z' - 1 does not, and its own high bit
// is clear (bytes of UTF-8 sequences stay as they are).
std::uint64_t FoldedWord(std::uint64_t word) {
  const std::uint64_t low = word & ~kHighBits;
  const std::uint64_t fromA = low + (0x80 - 'A') * kEveryByte;
  const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kEveryByte;
  const std::uint64_t capitals = fromA & ~pastZ & ~word & kHighBits;
  return word | (capitals >> 2);  // 0x80 >> 2 is the bit that makes a capital small
}

std::uint64_t Mixed(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 29);
}
}  // namespace

std::size_t KeyHash::operator()(std::string_view text) const {
  // Eight bytes at a time: OIDs are mostly a dozen bytes or more, and a listing hashes tens of thousands.
  std::uint64_t hash = 14695981039346656037ull ^ text.size();
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    hash = Mixed(hash, ignoreCase ? FoldedWord(word) : word);
  }
  if (at < text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, text.size() - at);
    hash = Mixed(hash, ignoreCase ? FoldedWord(word) : word);
  }
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

bool KeyEqual::operator()(std::string_view a, std::string_view b) const {
  // Keys mostly match in their own case: the bytes are compared before their folded forms.
  return a.size() == b.size() && (a == b || (ignoreCase && platform::EqualsNoCase(a, b)));
}
}  // namespace resdb
