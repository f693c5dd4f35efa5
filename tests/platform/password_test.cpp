/*
 * Checks that a password's hash verifies that password and none of the wrong ones tried, and that
 * stored values fall into two kinds. A text in the full written form of a hash is verified as one;
 * a text in another form is a clear password, matched by plain equality. IsPasswordHash tells the
 * kinds apart and VerifyPassword has to agree with it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/password.h"

namespace {

TEST(Password, HashVerifiesOnlyItsPassword) {
  for (const std::string password : {"583920", "", "\xE5\xAF\x86\xE7\xA0\x81 with spaces"}) {
    const std::string hash = platform::HashPassword(password);
    ASSERT_FALSE(hash.empty());
    EXPECT_TRUE(hash.starts_with("$y$")) << hash;
    EXPECT_NE(hash, password);
    // The hash must not contain the password. An empty text is found at position 0 of every
    // string, so for the empty password a byte that no hash holds is looked for instead.
    EXPECT_EQ(hash.find(password.empty() ? std::string("\x01") : password), std::string::npos) << hash;
    EXPECT_TRUE(platform::IsPasswordHash(hash));
    EXPECT_TRUE(platform::VerifyPassword(password, hash));
    for (const std::string wrong : {"583921", "58392", "5839200", "x", ""}) {
      // The list holds "" too, which is the right answer in the round of the empty password.
      if (wrong != password) {
        EXPECT_FALSE(platform::VerifyPassword(wrong, hash)) << wrong;
      }
    }
    // A check that stopped at the NUL would see the right password and accept the longer text.
    EXPECT_FALSE(platform::VerifyPassword(password + std::string(1, '\0') + "tail", hash));
    EXPECT_FALSE(platform::VerifyPassword(hash, hash)) << "the hash itself is no password";
  }
}

TEST(Password, AHashOfTheWrittenFormVerifiesItsPassword) {
  // Made by libxcrypt for "pw": the form is all that marks a hash.
  const std::string stored = "$y$j9T$UizCvbcjoklnS5oOPChnM.$aZHGsI.Gek8CfaStNpd7kvvvv/Xa68nsBnt2u/6JXq/";
  EXPECT_TRUE(platform::IsPasswordHash(stored));
  EXPECT_TRUE(platform::VerifyPassword("pw", stored));
  EXPECT_FALSE(platform::VerifyPassword("pw ", stored));
  EXPECT_FALSE(platform::VerifyPassword(stored, stored));
}

// Each call takes a new salt, so two hashes can't be compared to learn whether their passwords are
// equal; only VerifyPassword tells.
TEST(Password, HashesOfOnePasswordDiffer) {
  EXPECT_NE(platform::HashPassword("583920"), platform::HashPassword("583920"));
}

TEST(Password, LegacyClearValuesAreToldApartAndCompared) {
  struct Case {
    std::string stored, password;
    bool matches;
  };
  // A row matches only where both texts are the same, byte for byte: the length 5 keeps the "x"
  // behind the NUL in the comparison. The rows marked 42 and 44 are one character short of and one
  // beyond the 43 that end a hash.
  const std::vector<Case> cases = {
      {"583920", "583920", true},
      {"583920", "583921", false},
      {"583920", "58392", false},
      {"583920", "5839201", false},
      {"583920", "", false},
      {"", "", true},
      {"", "x", false},
      {"$abc$def", "$abc$def", true},  // looks like a hash, but no method of that name exists
      {"$abc$def", "abc", false},
      {"$$$$", "$$$$", true},
      {std::string("$y$\0x", 5), std::string("$y$\0x", 5), true},
      // Hashes of other kinds, and texts near the form HashPassword writes, are clear values too.
      {"$1$abcdefgh$1234567890123456789012", "$1$abcdefgh$1234567890123456789012", true},
      {"$2b$10$abcdefghijklmnopqrstuu5Jsc9kdOKu31U0RxzF7GtmXvUVi3Xcu", "x", false},
      {"$y$j9T$UizCvbcjoklnS5oOPChnM.$aZHGsI.Gek8CfaStNpd7kvvvv/Xa68nsBnt2u/6JXq", "x", false},    // 42
      {"$y$j9T$UizCvbcjoklnS5oOPChnM.$aZHGsI.Gek8CfaStNpd7kvvvv/Xa68nsBnt2u/6JXq/1", "x", false},  // 44
      {"$y$j9T$$aZHGsI.Gek8CfaStNpd7kvvvv/Xa68nsBnt2u/6JXq/", "x", false},                        // no salt
      {"$y$j9T$Uiz-Cvbcjok$aZHGsI.Gek8CfaStNpd7kvvvv/Xa68nsBnt2u/6JXq/", "x", false},
      {" $y$j9T$UizCvbcjoklnS5oOPChnM.$aZHGsI.Gek8CfaStNpd7kvvvv/Xa68nsBnt2u/6JXq/", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(platform::IsPasswordHash(c.stored)) << c.stored;
    EXPECT_EQ(platform::VerifyPassword(c.password, c.stored), c.matches) << c.stored << " / " << c.password;
  }
}

}  // namespace
