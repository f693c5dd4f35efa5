/*
 * Checks how a device's input and output channel lists are resized, and how a signal kind is
 * picked from a run of channels. The count functions change the caller's list in place, so a test
 * builds a list, resizes it and then looks at the size, the surviving rows and the values given to
 * new or repaired ones. The last test feeds a table of kind sets through the search and compares
 * the kind it leaves behind.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/channel_counts.h"

namespace {

// The entry expected wherever the code under test has to supply a headwater itself: an empty oid
// with 3 and -1.
const SPATH_HEADWATER kDefaultHeadwater{"", 3, -1};

// Leaves the remaining fields at their defaults. Without withHeadwater the headwater list stays
// empty, which lets a test tell a supplied entry from one that was there before.
SPATH_INPUT_DYNAMIC Input(std::int32_t number, NumberSet kinds, bool withHeadwater = false) {
  SPATH_INPUT_DYNAMIC input;
  input.logicno = number;
  input.support = std::move(kinds);
  if (withHeadwater) input.headwater.push_back({"ZEMB_SIGNAL.s", 3, -1});
  return input;
}

TEST(ChannelCounts, GrowingAnEmptyDeviceNumbersFromOne) {
  SPATH_INPUT_LIST inputs;
  SetInputChannelCount(inputs, 3, 7);
  ASSERT_EQ(inputs.size(), 3u);
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(inputs[i].logicno, i + 1);
    EXPECT_EQ(inputs[i].support, (NumberSet{7}));
    EXPECT_EQ(inputs[i].outputcount, 1);
    EXPECT_TRUE(inputs[i].desc.empty());
    EXPECT_EQ(inputs[i].headwater, (std::vector<SPATH_HEADWATER>{kDefaultHeadwater}));
  }
}

TEST(ChannelCounts, GrowingRepairsExistingRecordsAndNumbersAfterTheHighest) {
  // The highest number is 5, not the row count 2, so the two new rows are expected to get 6 and 7.
  // Both {0} and the empty set count as having no kind and become {5}.
  SPATH_INPUT_LIST inputs{Input(1, {0}), Input(5, {})};
  SetInputChannelCount(inputs, 4, 5);
  ASSERT_EQ(inputs.size(), 4u);
  EXPECT_EQ(inputs[0].support, (NumberSet{5}));
  EXPECT_EQ(inputs[1].support, (NumberSet{5}));
  EXPECT_TRUE(inputs[0].headwater.empty());  // only new records gain a headwater when growing
  EXPECT_TRUE(inputs[1].headwater.empty());
  EXPECT_EQ(inputs[2].logicno, 6);
  EXPECT_EQ(inputs[3].logicno, 7);
  EXPECT_EQ(inputs[3].headwater.size(), 1u);
}

TEST(ChannelCounts, ShrinkingKeepsTheFirstRecordsByPosition) {
  // The numbers are out of order on purpose: keeping two rows must leave 4 and 2, not the lowest
  // numbers 1 and 2. Row 2 also shows the repair when shrinking: {0, 6} loses its 0 but keeps 6,
  // so the default 9 is not used, and its empty headwater is filled.
  SPATH_INPUT_LIST inputs{Input(4, {7}, true), Input(2, {0, 6}), Input(1, {7}), Input(3, {7}), Input(5, {7})};
  SetInputChannelCount(inputs, 2, 9);
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0].logicno, 4);
  EXPECT_EQ(inputs[1].logicno, 2);
  EXPECT_EQ(inputs[0].headwater.size(), 1u);
  EXPECT_EQ(inputs[0].headwater[0].oid, "ZEMB_SIGNAL.s");
  EXPECT_EQ(inputs[1].headwater, (std::vector<SPATH_HEADWATER>{kDefaultHeadwater}));
  EXPECT_EQ(inputs[1].support, (NumberSet{6}));
}

TEST(ChannelCounts, SameCountOnlyRepairs) {
  SPATH_INPUT_LIST inputs{Input(1, {0}), Input(2, {3})};
  SetInputChannelCount(inputs, 2, 0);
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0].support, (NumberSet{0}));  // default kind 0 keeps an all-zero set
  EXPECT_EQ(inputs[1].support, (NumberSet{3}));
}

TEST(ChannelCounts, OutputsGrowAfterTheHighestNumberAndIgnoreUnnumberedRows) {
  SPATH_OUTPUT_LIST outputs(2);
  // With -1 passed over, the highest number is 2, so the new rows get 3 and 4.
  outputs[0].logicno = -1;  // a row stored without a channel number
  outputs[0].support = {0};
  outputs[1].logicno = 2;
  outputs[1].availableinput = {1, 2};
  SetOutputChannelCount(outputs, 4, 8);
  ASSERT_EQ(outputs.size(), 4u);
  EXPECT_EQ(outputs[0].support, (NumberSet{8}));
  EXPECT_EQ(outputs[1].availableinput, (NumberSet{1, 2}));
  EXPECT_EQ(outputs[2].logicno, 3);
  EXPECT_EQ(outputs[3].logicno, 4);
  EXPECT_EQ(outputs[3].support, (NumberSet{8}));
  EXPECT_TRUE(outputs[3].availableinput.empty());

  SetOutputChannelCount(outputs, 1, 8);
  EXPECT_EQ(outputs.size(), 1u);
}

TEST(ChannelCounts, FirstTypedChannelSkipsUndeterminedAndMixedKinds) {
  // In the first case {0, 7} is passed over because it holds 0, {255} is passed over too, and {2,
  // 9} gives its smallest, 2. In the third, the empty set stands for the entry value 7, which is
  // specific, so the search ends before {4}.
  const struct {
    std::vector<NumberSet> sets;
    std::int32_t entry;
    std::int32_t expected;
  } cases[] = {
      {{{0, 7}, {255}, {2, 9}}, 255, 2},
      {{{}, {}}, 255, 255},    // nothing to go by: the entry value stays
      {{{}, {4}}, 7, 7},       // an empty set is judged by the value it was given
      {{{0}, {255}}, 3, 255},  // no specific kind: the last non-empty set's smallest
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<SPATH_INPUT_DYNAMIC> inputs;
    for (const auto& kinds : c.sets) inputs.push_back(Input(0, kinds));
    // The argument is both input and result, so a copy goes in and the table stays unchanged.
    std::int32_t kind = c.entry;
    FindFirstTypedChannel(std::span<const SPATH_INPUT_DYNAMIC>(inputs), kind);
    EXPECT_EQ(kind, c.expected);
  }
}

}  // namespace
