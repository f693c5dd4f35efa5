#include "core/number_set.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

std::vector<std::int32_t> Numbers(const NumberSet& set) { return {set.begin(), set.end()}; }
std::vector<std::int32_t> Numbers(const std::set<std::int32_t>& set) { return {set.begin(), set.end()}; }

// Random inserts, erases and look-ups on both, across the move from the object's own room to the heap and
// back: the flat set always holds what a std::set holds, in its order, and answers as it does.
TEST(NumberSet, BehavesAsAStdSet) {
  std::mt19937 random(7);
  for (const std::int32_t spread : {3, 6, 40}) {
    NumberSet flat;
    std::set<std::int32_t> tree;
    for (int step = 0; step < 3000; ++step) {
      const std::int32_t number = static_cast<std::int32_t>(random() % static_cast<unsigned>(spread)) - 2;
      switch (random() % 5) {
        case 0:
          ASSERT_EQ(flat.erase(number), tree.erase(number));
          break;
        case 1: {
          const auto at = flat.lower_bound(number);
          const auto treeAt = tree.lower_bound(number);
          ASSERT_EQ(at == flat.end(), treeAt == tree.end());
          if (at != flat.end()) {
            ASSERT_EQ(*at, *treeAt);
            const auto next = flat.erase(at);
            const auto treeNext = tree.erase(treeAt);
            ASSERT_EQ(next == flat.end(), treeNext == tree.end());
            if (next != flat.end()) {
              ASSERT_EQ(*next, *treeNext);
            }
          }
          break;
        }
        default: {
          const auto [at, added] = flat.insert(number);
          ASSERT_EQ(added, tree.insert(number).second);
          ASSERT_EQ(*at, number);
        }
      }
      ASSERT_EQ(Numbers(flat), Numbers(tree)) << "step " << step;
      ASSERT_EQ(flat.size(), tree.size());
      ASSERT_EQ(flat.count(number), tree.count(number));
      ASSERT_EQ(flat.upper_bound(number) == flat.end(), tree.upper_bound(number) == tree.end());
    }
  }
}

// Copies and moves keep the numbers wherever they live (in the object or on the heap); a moved-from set is
// empty and usable; comparisons order as std::set's do.
TEST(NumberSet, CopiesMovesAndComparesAsAStdSet) {
  // Empty, partly and wholly in the object, and on the heap.
  for (const NumberSet& original :
       {NumberSet{}, NumberSet{3, 1}, NumberSet{4, 3, 2, 1}, NumberSet{9, 1, 5, 1, 7, 2, 30}}) {
    const NumberSet copy(original);
    EXPECT_EQ(copy, original);
    NumberSet assigned{100, 200, 300, 400, 500, 600};
    assigned = original;
    EXPECT_EQ(assigned, original);
    NumberSet moved(std::move(assigned));
    EXPECT_EQ(moved, original);
    EXPECT_TRUE(assigned.empty());  // NOLINT(bugprone-use-after-move): a moved-from set is empty
    assigned.insert(4);
    EXPECT_EQ(Numbers(assigned), (std::vector<std::int32_t>{4}));
    NumberSet other{8};
    other = std::move(moved);
    EXPECT_EQ(other, original);
    swap(other, assigned);
    EXPECT_EQ(assigned, original);
    EXPECT_EQ(Numbers(other), (std::vector<std::int32_t>{4}));
  }
  EXPECT_EQ(Numbers(NumberSet{9, 1, 5, 1}), (std::vector<std::int32_t>{1, 5, 9}));
  const std::vector<std::pair<std::set<std::int32_t>, std::set<std::int32_t>>> pairs = {
      {{}, {1}}, {{1}, {1, 2}}, {{1, 3}, {2}}, {{2}, {2}}, {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 6}}, {{7}, {1, 9}}};
  for (const auto& [a, b] : pairs) {
    const NumberSet flatA(a.begin(), a.end()), flatB(b.begin(), b.end());
    EXPECT_EQ(flatA < flatB, a < b);
    EXPECT_EQ(flatB < flatA, b < a);
    EXPECT_EQ(flatA == flatB, a == b);
  }
  NumberSet filled;
  std::vector<std::int32_t> descending{6, 5, 4, 3, 2, 1};
  std::copy(descending.begin(), descending.end(), std::inserter(filled, filled.end()));
  EXPECT_EQ(Numbers(filled), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(*filled.rbegin(), 6);
  filled.erase(filled.find(2), filled.find(5));
  EXPECT_EQ(Numbers(filled), (std::vector<std::int32_t>{1, 5, 6}));
}

}  // namespace
