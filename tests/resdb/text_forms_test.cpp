/*
 * Checks the conversion between values and slash-separated texts for signal types, numbers, week
 * days, window types and rectangles. The first test fixes the exact text written; the second feeds
 * the readers mixed case, empty pieces and unknown names, and fixes what they keep.
 */
#include "resdb/text_forms.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
using resdb::TextToRects;

TEST(TextForms, WritesEachValueFollowedBySlash) {
  EXPECT_EQ(resdb::SignalTypesToText({1, 7}), "VIDEO/HDMI/");
  EXPECT_EQ(resdb::SignalTypesToText({0x17}), "UNKNOWN/");
  EXPECT_EQ(resdb::NumbersToText({5, 1, 2}), "1/2/5/");
  // The order is by number, not by text: 3 comes before 12.
  EXPECT_EQ(resdb::UIntsToText({12, 3, 4294967295u}), "3/12/4294967295/");
  EXPECT_EQ(resdb::WeekToText({0, 2}), "Sun/Tue/");
  // A day out of range still writes its slash, while an empty set writes nothing.
  EXPECT_EQ(resdb::WeekToText({7}), "/");
  EXPECT_EQ(resdb::WeekToText({}), "");
  EXPECT_EQ(resdb::WindowTypesToText({1, 4}), "WT_LSP/WT_DAP/");
  EXPECT_EQ(resdb::WindowTypesToText({99}), "WT_NONE/");
  EXPECT_EQ(resdb::RectsToText({{0, 0, 2, 1}, {-2, 0, 1, 1}}), "0,0,2,1,/-2,0,1,1,/");
}

TEST(TextForms, ReadsBackWhatItWroteAndToleratesOddTexts) {
  struct Case {
    const char* text;
    std::set<std::int32_t> week;
  };
  for (const Case& c : std::vector<Case>{{"mon/FRI", {1, 5}},
                                         {"Mon//Tue/", {1, 2}},
                                         {"/", {}},
                                         {"Funday/Sat/", {6}},  // a piece that names no day is no Sunday
                                         {"", {}}}) {
    std::set<std::int32_t> week;
    resdb::WeekFromText(c.text, week);
    EXPECT_EQ(week, c.week) << c.text;
  }
  NumberSet kinds;
  resdb::TextToSignalTypes("hdmi/video//nonsense/", kinds);
  EXPECT_EQ(kinds, (NumberSet{0, 1, 7}));
  NumberSet numbers;
  // "x" reads as 0 and "12abc" as its leading 12.
  resdb::TextToNumbers("3/1/x/12abc/", numbers);
  EXPECT_EQ(numbers, (NumberSet{0, 1, 3, 12}));
  std::set<std::int32_t> types;
  resdb::TextToWindowTypes("wt_lsp//WT_DAP/odd", types);
  EXPECT_EQ(types, (std::set<std::int32_t>{0, 1, 4}));

  std::vector<WND_RECT> rects;
  // Empty numbers are skipped, so "2,,0,1,1," gives 2,0,1,1. The piece with three numbers and the
  // one whose third number is 0 are dropped.
  TextToRects("0,0,2,1,/2,,0,1,1,/ 3, -4 ,5,6/1,2,3/7,7,0,5,/", rects);
  EXPECT_EQ(rects, (std::vector<WND_RECT>{{0, 0, 2, 1}, {2, 0, 1, 1}, {3, -4, 5, 6}}));
}

}  // namespace
