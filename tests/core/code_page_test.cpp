/*
 * Checks conversion between UTF-8 and the legacy code page in both directions, through a replaced
 * string or an appended stream, and the result when text cannot be converted.
 */
#include "core/code_page.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// "中文" in the legacy code page (GBK) and in UTF-8.
const std::string kLegacy = "\xD6\xD0\xCE\xC4";
const std::string kUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";

TEST(CodePage, ConvertsBothWays) {
  // Starts non-empty to show that the result replaces the old content instead of being added to
  // it.
  std::string out = "old";
  ASSERT_TRUE(WideToOem(out, "COM3 " + kUtf8));
  EXPECT_EQ(out, "COM3 " + kLegacy);
  ASSERT_TRUE(AnsiToWide(out, kLegacy + " 127.0.0.1"));
  EXPECT_EQ(out, kUtf8 + " 127.0.0.1");

  std::ostringstream stream;
  stream << "a:";
  EXPECT_TRUE(AppendAnsiAsWide(kLegacy, stream));
  EXPECT_TRUE(AppendAnsiAsWide("", stream));
  EXPECT_EQ(stream.str(), "a:" + kUtf8);
}

TEST(CodePage, ReportsTextTheCodePageCannotHold) {
  std::string out = "old";
  EXPECT_FALSE(WideToOem(out, "\xF0\x9F\x98\x80"));  // an emoji has no GBK form
  EXPECT_EQ(out, "");
  out = "old";
  // 0xFF cannot start a GBK character, so the conversion fails and the old text is cleared.
  EXPECT_FALSE(AnsiToWide(out, "\xFF\xFF"));
  EXPECT_EQ(out, "");
  std::ostringstream stream;
  EXPECT_FALSE(AppendAnsiAsWide("\xFF\xFF", stream));
  EXPECT_EQ(stream.str(), "");
}

}  // namespace
