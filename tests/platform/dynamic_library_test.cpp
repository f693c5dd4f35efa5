/*
 * Loads a small plugin and checks what a library object answers when loaded, failed, empty or
 * moved from. Without a library it answers null for a symbol, and a move passes the loaded library
 * on, leaving its source unloaded.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/dynamic_library.h"

namespace {

using platform::DynamicLibrary;
using AddFunction = int (*)(int, int);

TEST(DynamicLibrary, LoadsAndFindsSymbols) {
  DynamicLibrary plugin(ZEMB_TINY_PLUGIN);
  ASSERT_TRUE(plugin.IsLoaded()) << plugin.Error();
  EXPECT_TRUE(plugin.Error().empty());
  const auto add = plugin.Function<AddFunction>("zemb_test_add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(plugin.Symbol("zemb_no_such_symbol"), nullptr);

  // An empty path gives a loaded object, unlike default construction, which the next test checks.
  DynamicLibrary self{std::filesystem::path()};
  EXPECT_TRUE(self.IsLoaded()) << self.Error();
}

TEST(DynamicLibrary, MissingFileGivesErrorText) {
  // The second file exists but is no library, so unusable contents must name the file in the error
  // just as a missing file does.
  for (const char* file : {"/nonexistent/libzemb_missing.so", "/dev/null"}) {
    DynamicLibrary missing(file);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_NE(missing.Error().find(file), std::string::npos) << missing.Error();
    EXPECT_EQ(missing.Symbol("zemb_test_add"), nullptr);
  }
  const DynamicLibrary empty;
  EXPECT_FALSE(empty.IsLoaded());
  EXPECT_EQ(empty.Symbol("zemb_test_add"), nullptr);
}

TEST(DynamicLibrary, MovesOwnership) {
  DynamicLibrary first(ZEMB_TINY_PLUGIN);
  DynamicLibrary second(std::move(first));
  EXPECT_FALSE(first.IsLoaded());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(first.Symbol("zemb_test_add"), nullptr);
  ASSERT_TRUE(second.IsLoaded());

  // Starting from a failed load shows that the assignment also clears the old error text.
  DynamicLibrary third("/nonexistent/libzemb_missing.so");
  third = std::move(second);
  EXPECT_FALSE(second.IsLoaded());
  ASSERT_TRUE(third.IsLoaded());
  EXPECT_TRUE(third.Error().empty());
  EXPECT_EQ(third.Function<AddFunction>("zemb_test_add")(20, 22), 42);

  third = std::move(third);  // self-assignment keeps the library
  ASSERT_TRUE(third.IsLoaded());
  EXPECT_EQ(third.Function<AddFunction>("zemb_test_add")(1, 1), 2);
}

}  // namespace
