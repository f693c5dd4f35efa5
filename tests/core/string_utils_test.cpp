/*
 * Checks small helpers, mostly from tables of input and expected result: reading a leading
 * integer, splitting text, copying to a C string, choosing a near-square grid for a count and
 * flagging processor models by name.
 */
#include "core/string_utils.h"

#include <gtest/gtest.h>

#include "core/grid_split.h"
#include "core/proc_model.h"

namespace {

TEST(StringUtils, ParsesLeadingIntegers) {
  // Leading blanks and one sign are accepted, reading stops at the first character that is not a
  // digit, and text without leading digits gives 0; "0x10" stops at the x and gives 0 too. Values
  // beyond 32 bits are held at the nearest limit: "2147483648" gives 2147483647.
  struct Case {
    const char* text;
    std::int32_t value;
  } const cases[] = {
      {"100", 100},       {"  -42abc", -42},     {"+7", 7},          {"\t\n 3", 3},
      {"", 0},            {"abc", 0},            {"-", 0},           {"1 2", 1},
      {"0x10", 0},        {"2147483647", 2147483647},                {"2147483648", 2147483647},
      {"-2147483648", -2147483647 - 1},          {"-99999999999999999999", -2147483647 - 1},
      {"99999999999999999999", 2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLeadingInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(StringUtils, SplitsAndSkipsPrefixes) {
  EXPECT_EQ(SkipBarPrefix("CUBE|U1"), "U1");
  EXPECT_EQ(SkipBarPrefix("a|b|c"), "b|c");
  EXPECT_EQ(SkipBarPrefix("U1"), "U1");
  EXPECT_EQ(SkipBarPrefix("|"), "");
  EXPECT_EQ(SplitNonEmpty(";a;;b c;", ';'), (std::vector<std::string>{"a", "b c"}));
  EXPECT_TRUE(SplitNonEmpty("", ';').empty());

  char* copy = NewWString("abc");
  EXPECT_STREQ(copy, "abc");
  DeleteWString(copy);
  EXPECT_EQ(copy, nullptr);
  DeleteWString(copy);  // a second free of the cleared pointer is harmless
}

TEST(GridSplit, SplitsCountsIntoNearSquareGrids) {
  // For a positive count the grid has exactly that many cells and at least as many columns as
  // rows: 12 becomes 4 by 3, while the prime 7 can only be 7 by 1. Counts below 1 give a single
  // cell.
  struct Case {
    int count, columns, rows;
  } const cases[] = {
      {1, 1, 1},  {2, 2, 1},  {4, 2, 2},   {6, 3, 2},  {7, 7, 1},   {8, 4, 2},
      {9, 3, 3},  {12, 4, 3}, {0, 1, 1},   {-5, 1, 1}, {2147483647, 2147483647, 1},
      {2147395600, 46340, 46340},  // 46340 squared
  };
  for (const auto& c : cases) {
    int columns = 0, rows = 0;
    SplitCountToGrid(c.count, columns, rows);
    EXPECT_EQ(columns, c.columns) << c.count;
    EXPECT_EQ(rows, c.rows) << c.count;
  }
}

TEST(ProcModel, FlagsMultiChannelProcessors) {
  // Case does not matter, and a Zav name alone is not enough: Zav5500EP gives 8 but Zav500 gives
  // 0.
  struct Case {
    const char* model;
    int flag;
  } const cases[] = {
      {"Morvane Zav5500EP", 8}, {"morvane zav5500ep", 8}, {"ZAV-QTX5000", 8}, {"zav-zoj517X", 8},
      {"Morvane Zav5900", 8},   {"Morvane Zav500", 0},    {"MORVANE ZAV500", 0}, {"Morvane Zav4", 0},
      {"Morvane AP", 0},        {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetProcModelFlag(c.model), c.flag) << c.model;
}

}  // namespace
