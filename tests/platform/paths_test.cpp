/*
 * Checks how the program's folders are chosen and how a name is joined to one. The work and data
 * folders come from environment variables, where an empty value counts as unset and the next
 * choice applies. JoinInside resolves the dots in a name and gives nothing unless the result lies
 * below the folder.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using Env = std::optional<std::string>;

TEST(Paths, ExecutableDirHoldsTheRunningProgram) {
  const fs::path dir = platform::ExecutableDir();
  EXPECT_TRUE(dir.is_absolute());
  // Holds only while the test program is built under this name.
  EXPECT_TRUE(fs::exists(dir / "test_platform")) << dir;
}

TEST(Paths, WorkDirFollowsItsOverride) {
  struct Case {
    Env workDir;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"/srv/zemb", "/srv/zemb"},
      {"", platform::ExecutableDir()},
      {std::nullopt, platform::ExecutableDir()},
  };
  for (const auto& c : cases) {
    ScopedEnv work("ZEMB_WORK_DIR", c.workDir);
    EXPECT_EQ(platform::WorkDir(), c.expected) << c.workDir.value_or("(unset)");
  }
}

TEST(Paths, DataDirFollowsItsOverridesInOrder) {
  struct Case {
    Env dataDir, xdgConfig, home;
    fs::path expected;
  };
  // The first variable with a value wins: ZEMB_DATA_DIR, then XDG_CONFIG_HOME, then HOME with
  // .config added.
  const std::vector<Case> cases = {
      {"/data", "/xdg", "/home/u", "/data"},
      {"", "/xdg", "/home/u", "/xdg"},
      {std::nullopt, "/xdg", "/home/u", "/xdg"},
      {std::nullopt, "", "/home/u", "/home/u/.config"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.config"},
  };
  for (const auto& c : cases) {
    ScopedEnv data("ZEMB_DATA_DIR", c.dataDir);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfig);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(platform::DataDir(), c.expected) << c.expected;
  }
}

TEST(Paths, JoinInsideKeepsNamesInTheirFolder) {
  struct Case {
    std::string name;
    std::optional<fs::path> expected;
  };
  // "a/../b" climbs back to /w and goes down again, so it stays; "a/b/../../../x" climbs three
  // levels after going down two and is refused. A name that ends at /w itself is refused as well.
  // The explicit lengths keep the bytes from the NUL on, which a C string would drop.
  const std::vector<Case> cases = {
      {"a", "/w/a"},
      {"a/b", "/w/a/b"},
      {"a/./b", "/w/a/b"},
      {"a/../b", "/w/b"},
      {"a//b", "/w/a/b"},
      {"...", "/w/..."},
      {"a\\..\\..\\x", "/w/a\\..\\..\\x"},  // a plain file name here, not a walk upwards
      {"", std::nullopt},
      {".", std::nullopt},
      {"a/..", std::nullopt},
      {"..", std::nullopt},
      {"../x", std::nullopt},
      {"a/../../x", std::nullopt},
      {"a/b/../../../x", std::nullopt},
      {"/abs", std::nullopt},
      {"//abs", std::nullopt},
      {std::string("a\0/../../x", 10), std::nullopt},
      {std::string("a\0", 2), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::JoinInside("/w", c.name), c.expected) << c.name;
  }
}

}  // namespace
