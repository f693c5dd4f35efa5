/*
 * Checks that a RESULT_ITEM, a tree of results with nested children, starts empty and copies by
 * value at each level, so a copy neither follows later changes nor depends on the life of its
 * source.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/result_item.h"

namespace {

TEST(ResultItem, FreshItemIsEmptyWithResultZero) {
  RESULT_ITEM item;
  EXPECT_TRUE(item.name.empty());
  EXPECT_TRUE(item.text.empty());
  EXPECT_TRUE(item.target.empty());
  EXPECT_EQ(item.result, (RESULT_PAIR{0, 0}));
  EXPECT_TRUE(item.children.empty());
}

TEST(ResultItem, CopiesAreDeepAndOutliveNothing) {
  auto original = std::make_unique<RESULT_ITEM>();
  original->name = "SetWndPosition";
  original->result = {0, result_module::kServer};
  original->targettype = 0x1007;
  RESULT_ITEM child;
  child.target = "01-02";
  child.result = {5, result_module::kUnitService};
  child.children.push_back(RESULT_ITEM{"LoadChannelParam", "", {0, 0}, "03-04", 0x1007, {}});
  original->children.push_back(child);

  RESULT_ITEM copy = *original;
  EXPECT_EQ(copy, *original);
  // Changes the innermost level after copying; a shallow copy would show "changed" instead of
  // "03-04".
  original->children[0].children[0].target = "changed";
  EXPECT_EQ(copy.children[0].children[0].target, "03-04");

  {
    RESULT_ITEM second = copy;
    second.children.clear();
  }
  // Frees the source while the copy is still to be read, so a copy that borrowed its children
  // would fail below.
  original.reset();
  ASSERT_EQ(copy.children.size(), 1u);
  EXPECT_EQ(copy.children[0].result, (RESULT_PAIR{5, result_module::kUnitService}));
  EXPECT_EQ(copy.children[0].children[0].name, "LoadChannelParam");
}

}  // namespace
