/*
 * Checks the text conversions for cube positions and version numbers, and the choice of localised
 * texts, with no state shared between tests. Tables of inputs and expected results drive the
 * loops, and single calls cover odd inputs such as missing digits or an index out of range. The
 * parsers return whether they accepted the text and write through their arguments, so variables
 * are preset to recognisable values first. The hex and character helpers append to a string that
 * the caller owns.
 */
#include <gtest/gtest.h>

#include <string>

#include "unitproto/cube_text.h"

namespace {

TEST(CubeText, FormatsAndParsesCellKeys) {
  struct Case {
    unsigned a, b;
    const char* text;
  };
  for (const Case& c : {Case{3, 12, "03-12"}, Case{255, 255, "255-255"}, Case{0, 0, "00-00"}, Case{10, 9, "10-09"}}) {
    EXPECT_EQ(FormatCubePosition(c.a, c.b), c.text);
    int first = -1, second = -1;
    ASSERT_TRUE(ParseCubePosition(c.text, first, second)) << c.text;
    EXPECT_EQ(first, static_cast<int>(c.a)) << c.text;
    EXPECT_EQ(second, static_cast<int>(c.b)) << c.text;
  }
  // The preset 7 occurs in neither text, so a parser that wrote before finding the dash missing
  // would show up.
  int first = 7, second = 7;
  EXPECT_FALSE(ParseCubePosition("0312", first, second));
  EXPECT_EQ(first, 7) << "a refused text leaves the outputs";
  ASSERT_TRUE(ParseCubePosition("x-4y", first, second));
  EXPECT_EQ(first, 0) << "no digits read as 0";
  EXPECT_EQ(second, 4);
}

// Versions are read in text order, so that the same firmware gives the same bytes whether its text came from
// the database or was formatted from a unit's answer.
TEST(CubeText, ParsesVersionsInTextOrder) {
  struct Case {
    const char* text;
    bool parsed;
    CUBE_VERSION_BYTES bytes;
  };
  const Case cases[] = {
      {"1.2.3", true, {1, 2, 3}},
      {"2.10.0", true, {2, 10, 0}},
      {"", true, {0, 0, 0}},
      {"1.2", false, {9, 9, 9}},
      {"7", false, {9, 9, 9}},
      {"a.b.c", true, {0, 0, 0}},
      {"300.1.1", true, {44, 1, 1}},  // cut to 8 bits
      {"1.2.3.4", true, {1, 2, 3}},
      {" 4.05.6beta", true, {4, 5, 6}},
  };
  for (const Case& c : cases) {
    // The 9s tell "refused and untouched" from "accepted as zero": "1.2" must leave 9.9.9, while
    // the empty text must overwrite it with 0.0.0. In the cut case, 300 - 256 = 44.
    CUBE_VERSION_BYTES bytes{9, 9, 9};
    EXPECT_EQ(ParseVersionText(c.text, bytes), c.parsed) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

TEST(CubeText, FormattedVersionsReadBackUnchanged) {
  for (const CUBE_VERSION_BYTES& bytes : {CUBE_VERSION_BYTES{1, 2, 30}, CUBE_VERSION_BYTES{2, 10, 0},
                                          CUBE_VERSION_BYTES{255, 0, 99}}) {
    CUBE_VERSION_BYTES parsed{};
    ASSERT_TRUE(ParseVersionText(FormatVersionText(bytes), parsed));
    EXPECT_EQ(parsed, bytes) << FormatVersionText(bytes);
  }
  EXPECT_EQ(FormatVersionText({1, 2, 30}), "1.02.30");
}

TEST(CubeText, FormatsHexVersionsAndVersionCharacters) {
  struct Case {
    CUBE_VERSION_BYTES bytes;
    const char* hex;
  };
  // Only the second and third parts are padded to two digits, so a first part of 0 stays "0".
  for (const Case& c : {Case{{1, 2, 0x1f}, "1.02.1f"}, Case{{0xab, 0xcd, 0}, "ab.cd.00"}, Case{{0, 0x10, 0xff}, "0.10.ff"}}) {
    // The leading "v" must survive, which proves that the text is appended and not assigned.
    std::string text = "v";
    FormatVersionHex(c.bytes, text);
    EXPECT_EQ(text, std::string("v") + c.hex);
  }
  std::string chars = ">";
  AppendVersionChars({'A', '1', 'z'}, chars);
  EXPECT_EQ(chars, ">A1z");
  chars.clear();
  AppendVersionChars({'A', 0, 'B'}, chars);
  EXPECT_EQ(chars, "A") << "a zero byte ends the text";
  chars.clear();
  AppendVersionChars({'A', 0x81, 'B'}, chars);
  // The literal is split because B is a hex digit and would otherwise be read as part of the \xBD
  // escape.
  EXPECT_EQ(chars, "A\xEF\xBF\xBD" "B") << "a lone lead byte of the code page is replaced";
}

TEST(CubeText, PicksLocalisedTextsByLanguage) {
  struct Case {
    const char* locale;
    int row;
  };
  for (const Case& c : {Case{"zh_CN.UTF-8", 0}, Case{"zh_CN", 0}, Case{"zh_TW.UTF-8", 1}, Case{"zh_SG", 1},
                        Case{"zh", 1}, Case{"en_US.UTF-8", 2}, Case{"C", 2}, Case{"", 2}}) {
    EXPECT_EQ(LocalizedTextRowForLocale(c.locale), c.row) << c.locale;
  }
  EXPECT_EQ(LocalizedCubeText(0, 0), "R/MIN");
  EXPECT_EQ(LocalizedCubeText(0, 1), "℃");
  EXPECT_EQ(LocalizedCubeText(0, 4), "3D主控_主_DRGB");
  EXPECT_EQ(LocalizedCubeText(1, 4), "3DM_M_DRGB");
  EXPECT_EQ(LocalizedCubeText(2, 10), "3DM_LOOP");
  EXPECT_EQ(LocalizedCubeText(0, 10), "3D主控_LOOP");
  EXPECT_EQ(LocalizedCubeText(2, 3), LocalizedCubeText(0, 3));
  // Index 10 is the last text; both 11 and -1 must give an empty text instead of reading outside
  // the table.
  EXPECT_EQ(GetLocalizedCubeText(11), "");
  EXPECT_EQ(GetLocalizedCubeText(-1), "");
  EXPECT_EQ(GetLocalizedCubeText(2), "H");
}

}  // namespace
