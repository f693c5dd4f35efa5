// The graph's index of nodes by name answers as a standard map of the same entries does.
#include "spathgraph/node_index.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace spathgraph_node_index_test {

// Random entries and removals over few or many names (so that the index grows, and removes in the middle of
// probe runs); after each step the name answers as the reference does, and every 101 steps and at the end
// every name does.
TEST(NodeIndex, AnswersAsAMapOfTheSameEntries) {
  std::mt19937 random(5);
  for (const int range : {3, 40, 2000}) {
    SCOPED_TRACE("range " + std::to_string(range));
    std::vector<CSPathDevicePtr> nodes;
    for (int i = 0; i < range; ++i) {
      nodes.push_back(std::make_shared<CSPathDevice>("ZEMB_MATRIX." + std::to_string(i), 0, "", nullptr, true));
    }
    SPathNodeIndex index;
    std::map<std::string, CSPathDevicePtr> reference;
    const auto expectSame = [&](const CSPathDevicePtr& node) {
      const auto found = reference.find(node->name);
      EXPECT_EQ(index.Find(node->name), found == reference.end() ? nullptr : found->second) << node->name;
    };
    for (int step = 0; step < 6000; ++step) {
      const CSPathDevicePtr& node = nodes[random() % nodes.size()];
      if (random() % 3 == 0) {
        index.erase(node->name);
        reference.erase(node->name);
      } else {
        EXPECT_EQ(index.emplace(node->name, &node), reference.emplace(node->name, node).second);
      }
      expectSame(node);
      ASSERT_EQ(index.size(), reference.size());
      if (step % 101 == 0) {
        for (const CSPathDevicePtr& each : nodes) expectSame(each);
      }
    }
    for (const CSPathDevicePtr& each : nodes) expectSame(each);
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    for (const CSPathDevicePtr& each : nodes) EXPECT_EQ(index.Find(each->name), nullptr);
  }
}

TEST(NodeIndex, NamesAreComparedWholeAndANameKeepsItsFirstNode) {
  const auto node = [](const std::string& name) { return std::make_shared<CSPathDevice>(name, 0, "", nullptr, true); };
  const CSPathDevicePtr empty = node(""), a = node("a"), ab = node("ab"), other = node("a"), none;
  SPathNodeIndex index;
  EXPECT_EQ(index.Find("a"), nullptr);  // nothing entered yet
  index.erase("a");
  EXPECT_TRUE(index.emplace(empty->name, &empty));
  EXPECT_TRUE(index.emplace(a->name, &a));
  EXPECT_TRUE(index.emplace(ab->name, &ab));
  EXPECT_FALSE(index.emplace(other->name, &other));
  EXPECT_FALSE(index.emplace("null", &none));
  EXPECT_FALSE(index.emplace("missing", nullptr));
  EXPECT_EQ(index.size(), 3u);
  EXPECT_EQ(index.Find(""), empty);
  EXPECT_EQ(index.Find("a"), a);
  EXPECT_EQ(index.Find("ab"), ab);
  EXPECT_EQ(index.Find("abc"), nullptr);
  EXPECT_EQ(index.Find("null"), nullptr);
  // The node found shares the owner of the node entered.
  EXPECT_EQ(index.Find("a").use_count(), a.use_count() + 1);
  index.erase("a");
  EXPECT_EQ(index.Find("a"), nullptr);
  EXPECT_EQ(index.Find("ab"), ab);
}

// Two names whose hashes agree in the half the index keeps are told apart by the names themselves.
TEST(NodeIndex, NamesOfTheSameHashHalfAreToldApart) {
  const auto half = [](const std::string& name) { return std::hash<std::string_view>()(name) >> 32; };
  std::unordered_map<std::uint64_t, std::string> seen;
  std::string first, second;
  for (int i = 0; i < 1000000 && second.empty(); ++i) {
    std::string name = "ZEMB_SIGNAL." + std::to_string(i);
    const auto [at, added] = seen.emplace(half(name), name);
    if (!added) first = at->second, second = std::move(name);
  }
  ASSERT_FALSE(second.empty());
  const CSPathDevicePtr a = std::make_shared<CSPathDevice>(first, 0, "", nullptr, true);
  const CSPathDevicePtr b = std::make_shared<CSPathDevice>(second, 0, "", nullptr, true);
  SPathNodeIndex index;
  EXPECT_TRUE(index.emplace(a->name, &a));
  EXPECT_EQ(index.Find(second), nullptr);
  EXPECT_TRUE(index.emplace(b->name, &b));
  EXPECT_EQ(index.Find(first), a);
  EXPECT_EQ(index.Find(second), b);
  index.erase(first);
  EXPECT_EQ(index.Find(first), nullptr);
  EXPECT_EQ(index.Find(second), b);
}

}  // namespace spathgraph_node_index_test
