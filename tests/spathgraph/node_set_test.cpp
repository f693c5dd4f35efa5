// The flat node set answers as the standard unordered set it stands in for.
#include "spathgraph/node_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace spathgraph_node_set_test {

using Node = const CSPathDevice*;
using Reference = std::unordered_set<Node>;

// Addresses as heap blocks have them (16 bytes apart), null among them.
Node NodeAt(std::uint32_t k) { return k == 0 ? nullptr : reinterpret_cast<Node>(std::uintptr_t{0x10000} + 16u * k); }

void ExpectSame(const SPathNodeSet& set, const Reference& reference, std::uint32_t range) {
  ASSERT_EQ(set.size(), reference.size());
  EXPECT_EQ(set.empty(), reference.empty());
  std::vector<Node> listed(set.begin(), set.end());
  std::vector<Node> expected(reference.begin(), reference.end());
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  for (std::uint32_t k = 0; k < range; ++k) {
    EXPECT_EQ(set.count(NodeAt(k)), reference.count(NodeAt(k))) << k;
    EXPECT_EQ(set.find(NodeAt(k)) != set.end(), reference.count(NodeAt(k)) != 0) << k;
  }
}

// Random inserts and erases over few or many nodes (so that the set stays inline, grows, and erases in the
// middle of probe runs): each step answers as the standard set does, and the whole sets are compared every
// 97 steps and at the end.
TEST(NodeSet, AnswersAsTheStandardSet) {
  std::mt19937 random(11);
  for (const std::uint32_t range : {4u, 12u, 40u, 300u}) {
    SCOPED_TRACE("range " + std::to_string(range));
    SPathNodeSet set;
    Reference reference;
    for (int step = 0; step < 3000; ++step) {
      const Node node = NodeAt(random() % range);
      if (random() % 3 == 0) {
        EXPECT_EQ(set.erase(node), reference.erase(node));
      } else {
        const bool added = set.insert(node).second;
        EXPECT_EQ(added, reference.insert(node).second);
        EXPECT_EQ(*set.find(node), node);
      }
      if (step % 97 == 0) {
        ASSERT_NO_FATAL_FAILURE(ExpectSame(set, reference, range));
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSame(set, reference, range));

    const SPathNodeSet copy = set;
    ASSERT_NO_FATAL_FAILURE(ExpectSame(copy, reference, range));
    EXPECT_TRUE(copy == set);
    SPathNodeSet moved = std::move(set);
    ASSERT_NO_FATAL_FAILURE(ExpectSame(moved, reference, range));
    ASSERT_NO_FATAL_FAILURE(ExpectSame(set, {}, range));  // NOLINT: a moved-from set is empty and usable
    set.insert(NodeAt(1));
    EXPECT_EQ(set.size(), 1u);
    moved.clear();
    ASSERT_NO_FATAL_FAILURE(ExpectSame(moved, {}, range));
    moved.insert(copy.begin(), copy.end());
    ASSERT_NO_FATAL_FAILURE(ExpectSame(moved, reference, range));
  }
}

}  // namespace spathgraph_node_set_test
