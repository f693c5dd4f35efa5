/*
 * Checks ShownName, which shortens a long name to kShownNameChars characters plus an ellipsis, and
 * IsShownName, which accepts a text as standing for a name only if it is the full name or exactly
 * that cut form.
 */
#include "core/shown_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Repeat(const std::string& unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// The ellipsis U+2026 follows the kept characters and is not counted in the bound.
const std::string kCut = "\u2026";

TEST(ShownName, NamesBeyondTheBoundAreCutOnACharactersBoundaryAndMarked) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases{
      {"", ""},
      {"大厅 1", "大厅 1"},
      {Repeat("a", kShownNameChars), Repeat("a", kShownNameChars)},
      {Repeat("a", kShownNameChars + 1), Repeat("a", kShownNameChars) + kCut},
      // three bytes a character: the cut counts characters, never splits one
      {Repeat("墙", kShownNameChars + 5), Repeat("墙", kShownNameChars) + kCut},
      {"x" + Repeat("墙", kShownNameChars), "x" + Repeat("墙", kShownNameChars - 1) + kCut},
      // a stray byte counts as one character and is kept as it is
      {"\xff" + Repeat("b", kShownNameChars), "\xff" + Repeat("b", kShownNameChars - 1) + kCut},
      {Repeat("n", 16u << 20), Repeat("n", kShownNameChars) + kCut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    // Compared with EXPECT_TRUE, so a failure does not print the 16 MiB name of the last case.
    EXPECT_TRUE(ShownName(c.name) == c.shown);
    EXPECT_TRUE(IsShownName(c.shown, c.name));
  }
}

TEST(ShownName, OnlyTheNameAndItsCutFormStandForTheName) {
  const std::string name = Repeat("墙", kShownNameChars + 1);
  const std::string shown = ShownName(name);
  EXPECT_TRUE(IsShownName(shown, name));
  EXPECT_TRUE(IsShownName(name, name));
  EXPECT_FALSE(IsShownName(Repeat("墙", kShownNameChars), name)) << "the mark removed is an edit";
  EXPECT_FALSE(IsShownName(shown + "x", name));
  // Replaces the first byte of a three-byte character, so the length still matches but the text
  // does not.
  EXPECT_FALSE(IsShownName("x" + shown.substr(1), name));
  const std::string shortName = "Cam" + kCut;
  EXPECT_FALSE(IsShownName("Cam" + kCut, "Cam")) << "a short name is never shown cut";
  EXPECT_TRUE(IsShownName(shortName, shortName));
}

}  // namespace
