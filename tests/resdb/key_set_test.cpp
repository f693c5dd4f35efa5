// Keys hashed as SQLite's NOCASE and BINARY collations match them, eight bytes at a time.
#include "resdb/key_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(KeyHash, KeysThatMatchWithoutCaseHashAlikeAndOnlyAsciiLettersFold) {
  const resdb::KeyHash noCase{true};
  const resdb::KeyHash exact{false};
  const resdb::KeyEqual equalNoCase{true};
  // Every length around the eight-byte words, a capital at every place.
  for (std::size_t length = 1; length <= 25; ++length) {
    const std::string small(length, 'q');
    for (std::size_t at = 0; at < length; ++at) {
      std::string capital = small;
      capital[at] = 'Q';
      SCOPED_TRACE(capital);
      EXPECT_EQ(noCase(capital), noCase(small));
      EXPECT_TRUE(equalNoCase(capital, small));
      EXPECT_NE(exact(capital), exact(small));
    }
  }
  EXPECT_EQ(noCase("ZEMB_MATRIX.主矩阵 A-Z"), noCase("zemb_matrix.主矩阵 a-z"));
  // Bytes next to the letters, and bytes of UTF-8 sequences that are letters with the high bit set, stay.
  const std::pair<std::string, std::string> apart[] = {
      {"ZEMB_UNIT.@", "ZEMB_UNIT.`"}, {"ZEMB_UNIT.[", "ZEMB_UNIT.{"}, {"ZEMB_UNIT.\xC1", "ZEMB_UNIT.\xE1"},
      {"ZEMB_UNIT.\xDA\xDA\xDA", "ZEMB_UNIT.\xFA\xFA\xFA"}, {"ab", std::string("ab\0", 3)}, {"", std::string(1, '\0')}};
  for (const auto& [a, b] : apart) {
    EXPECT_NE(noCase(a), noCase(b)) << a;
    EXPECT_FALSE(equalNoCase(a, b)) << a;
  }
}

TEST(KeyHash, TheOidsOfALargeStoreHashApart) {
  const resdb::KeyHash noCase{true};
  std::set<std::size_t> hashes;
  for (int i = 0; i < 20000; ++i) hashes.insert(noCase("ZEMB_UNIT." + std::to_string(i)));
  for (int i = 0; i < 20000; ++i) hashes.insert(noCase("ZEMB_SIGNAL.Item" + std::to_string(i)));
  EXPECT_EQ(hashes.size(), 40000u);
}

}  // namespace
