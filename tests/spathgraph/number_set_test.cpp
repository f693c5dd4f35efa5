/*
 * Holds SPathNumberSet to the behaviour of std::set. One test applies the same random operations
 * to both and compares them after every step; the other converts, copies and moves between the two
 * types. They share no state, so either can run alone.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "spathgraph/number_set.h"

namespace {

// Random inserts and erases on both: the flat set always holds what a std::set holds, in its order.
TEST(SPathNumberSet, BehavesAsTheStdSetItStandsFor) {
  std::mt19937 random(7);
  SPathNumberSet flat;
  std::set<std::int32_t> tree;
  for (int step = 0; step < 2000; ++step) {
    // The range is only -5 to 34, so 2000 steps often insert a number already present or erase one
    // that is absent.
    const std::int32_t number = static_cast<std::int32_t>(random() % 40) - 5;
    if (random() % 3 == 0) {
      ASSERT_EQ(flat.erase(number), tree.erase(number));
    } else {
      ASSERT_EQ(flat.insert(number).second, tree.insert(number).second);
    }
    ASSERT_EQ(flat, tree);
    ASSERT_EQ(flat.count(number), tree.count(number));
    ASSERT_EQ(flat.size(), tree.size());
  }
  EXPECT_EQ(std::set<std::int32_t>(flat), tree);
  EXPECT_EQ(SPathNumberSet(tree), flat);
}

TEST(SPathNumberSet, TakesAndGivesTheNumbersOfAStdSet) {
  // The second 1 is dropped and the rest come out sorted.
  SPathNumberSet flat{9, 1, 5, 1};
  EXPECT_EQ((std::vector<std::int32_t>(flat.begin(), flat.end())), (std::vector<std::int32_t>{1, 5, 9}));
  EXPECT_EQ(*flat.find(5), 5);
  EXPECT_EQ(flat.find(4), flat.end());
  std::set<std::int32_t> taken{3, -1};
  flat = std::move(taken);
  EXPECT_EQ(flat, (std::set<std::int32_t>{-1, 3}));
  EXPECT_TRUE(taken.empty()) << "taken as a move takes it";
  const std::set<std::int32_t> kept{7};
  flat = kept;
  EXPECT_EQ(kept.size(), 1u) << "a copy leaves the source";
  flat.insert(kept.begin(), kept.end());
  flat = {2};
  EXPECT_EQ(flat, (std::set<std::int32_t>{2}));
}

}  // namespace
