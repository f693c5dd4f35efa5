// scripts/build.sh, the step of run.sh and test.sh that builds, over a stand-in for cmake that notes how it
// is called and answers a build with what the case gives it: a tree that has what it is asked for is left as
// it is without a word (ninja then reports at most the check of the folders CMake globs), a build that has
// something to do says so and shows its progress, and one that fails says so and ends non-zero. A tree the
// script configured is configured again only when what a configure reads changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "virtual_display.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;

class BuildScript : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.Path() / "bin");
    // A configure makes the tree's build.ninja, as CMake's does, unless it fails.
    Stub("cmake",
         "echo \"cmake $*\" >>\"$STUB_LOG\"\n"
         "if [ \"$1\" = -S ]; then [ \"${STUB_CONFIGURE_STATUS:-0}\" = 0 ] || exit 1; : >\"$4/build.ninja\"; exit 0; fi\n"
         "printf '%s' \"$STUB_BUILD\"\n"
         "exit \"$STUB_STATUS\"\n");
    // The build runs as many jobs as nproc counts cores: so many here, whatever this machine has or lets the
    // suite use.
    Stub("nproc", "echo " + std::to_string(kCores) + "\n");
  }
  static constexpr int kCores = 3;
  void Stub(const std::string& name, const std::string& body) {
    const fs::path file = temp.Path() / "bin" / name;
    test_support::WriteBytes(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
  }
  // Runs build.sh of the source tree on the tree with these targets, the build answering with output and
  // status, with more settings of the environment; build.sh's exit status.
  int Run(const std::vector<std::string>& targets, const std::string& output, int status,
          const fs::path& source = ZEMB_SOURCE_DIR, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"bash", (source / "scripts" / "build.sh").string()};
    args.insert(args.end(), targets.begin(), targets.end());
    const char* path = std::getenv("PATH");
    std::vector<std::string> settings = {"PATH=" + (temp.Path() / "bin").string() + ":" + (path ? path : ""),
                                         "ZEMB_BUILD_DIR=" + tree.string(),
                                         "STUB_LOG=" + (temp.Path() / "calls").string(), "CI="};
    settings.push_back("STUB_BUILD=" + output);
    settings.push_back("STUB_STATUS=" + std::to_string(status));
    settings.insert(settings.end(), more.begin(), more.end());
    fs::remove(temp.Path() / "calls");
    const pid_t pid = zemb_process::Spawn(args, zemb_process::EnvironmentWith(settings), temp.Path() / "err", -1,
                                          temp.Path() / "out");
    int ended = -1;
    EXPECT_TRUE(pid > 0 && zemb_process::WaitForExit(pid, ended, std::chrono::seconds(60)));
    return WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  }
  std::string Read(const char* name) { return test_support::ReadBytes(temp.Path() / name); }

  test_support::TempFolder temp;
  fs::path tree = temp.Path() / "tree";
};

TEST_F(BuildScript, SaysItBuildsOnlyWhenThereIsSomethingToBuild) {
  const std::string building = "Building in " + tree.string() + " (the first build takes a while)\n";
  const std::string globs = "[0/2] Re-checking globbed directories...\n";
  const std::string compile = "[1/2] Building CXX object app/CMakeFiles/zemb.dir/main.cpp.o\n[2/2] Linking CXX executable app/zemb\n";
  const std::string failure = "[1/2] Building CXX object app/CMakeFiles/zemb.dir/main.cpp.o\nmain.cpp:3: error: expected ';'\n";
  const struct {
    const char* what;
    bool configured;  // the tree has its build.ninja
    std::string output;
    int status;
    std::string err;  // what build.sh shows
  } cases[] = {
      {"a new tree", false, globs + compile, 0, building + globs + compile},
      {"a tree with something to build", true, globs + compile, 0, building + compile},
      {"a tree with globbed folders that changed", true, globs + "[1/2] Re-running CMake...\n" + compile, 0,
       building + "[1/2] Re-running CMake...\n" + compile},
      {"a tree that has it all", true, globs + "ninja: no work to do.\n", 0, ""},
      {"a build that fails", true, globs + failure, 1,
       building + failure + "\nbuild.sh: the build failed: the compiler's error is above\n"},
  };
  for (const auto& c : cases) {
    fs::remove_all(tree);
    fs::create_directories(tree);
    if (c.configured) test_support::WriteBytes(tree / "build.ninja", "");
    EXPECT_EQ(Run({"zemb", "zemb_example"}, c.output, c.status), c.status) << c.what << "\n" << Read("err");
    EXPECT_EQ(Read("err"), c.err) << c.what;
    EXPECT_EQ(Read("out"), c.status == 0 ? tree.string() + "\n" : "") << c.what << ": the tree, for the scripts that run it";
    const std::string calls = Read("calls");
    EXPECT_EQ(calls, "cmake -S " + std::string(ZEMB_SOURCE_DIR) + " -B " + tree.string() +
                         " -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo\ncmake --build " + tree.string() + " -j " +
                         std::to_string(kCores) +
                         " --target zemb --target zemb_example\n")
        << c.what;
  }
}

// A warm start does not configure again what nothing changed: the script notes what a configure read (its
// options, the CMake files, the names of the source tree's files) and configures a built tree only when that
// changed. A source tree of the test's own lets files come and go.
TEST_F(BuildScript, ConfiguresAConfiguredTreeAgainOnlyWhenWhatAConfigureReadsChanged) {
  const fs::path source = temp.Path() / "source";
  for (const char* folder : {"scripts", "cmake", "core", "build-asan", ".git"}) fs::create_directories(source / folder);
  fs::copy_file(fs::path(ZEMB_SOURCE_DIR) / "scripts" / "build.sh", source / "scripts" / "build.sh");
  test_support::WriteBytes(source / "CMakeLists.txt", "add_subdirectory(core)\n");
  test_support::WriteBytes(source / "cmake" / "Library.cmake", "# a function\n");
  test_support::WriteBytes(source / "core" / "CMakeLists.txt", "zemb_library(core)\n");
  test_support::WriteBytes(source / "core" / "text.cpp", "int a;\n");
  const auto later = [](const fs::path& file) {
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
  };
  // Configured before, by another hand.
  fs::create_directories(tree);
  test_support::WriteBytes(tree / "build.ninja", "");
  const struct {
    const char* what;
    std::function<void()> change;
    std::string ci;  // CI's setting: its options differ
    int configureStatus;
    bool configures;
  } steps[] = {
      {"a tree that no run of the script configured", [] {}, "CI=", 0, true},
      {"nothing changed", [] {}, "CI=", 0, false},
      {"a source file's text changed (ninja's business)",
       [&] { test_support::WriteBytes(source / "core" / "text.cpp", "int b;\n"); }, "CI=", 0, false},
      {"a new source file", [&] { test_support::WriteBytes(source / "core" / "number.cpp", ""); }, "CI=", 0, true},
      {"nothing changed since", [] {}, "CI=", 0, false},
      {"a source file removed", [&] { fs::remove(source / "core" / "number.cpp"); }, "CI=", 0, true},
      {"a new folder of sources", [&] { fs::create_directory(source / "tests"); test_support::WriteBytes(source / "tests" / "a_test.cpp", ""); },
       "CI=", 0, true},
      {"a CMakeLists.txt written", [&] { later(source / "core" / "CMakeLists.txt"); }, "CI=", 0, true},
      {"a .cmake file written", [&] { later(source / "cmake" / "Library.cmake"); }, "CI=", 0, true},
      {"files in a build tree, in git's folder and in an editor's cache", [&] {
         test_support::WriteBytes(source / "build-asan" / "build.ninja", "");
         test_support::WriteBytes(source / ".git" / "index", "");
         fs::create_directory(source / ".cache");
         test_support::WriteBytes(source / ".cache" / "index", "");
       }, "CI=", 0, false},
      {"other options (CI's)", [] {}, "CI=true", 0, true},
      {"the same options again", [] {}, "CI=true", 0, false},
      {"a configure that fails", [&] { test_support::WriteBytes(source / "core" / "more.cpp", ""); }, "CI=true", 1, true},
      {"the next run after it", [] {}, "CI=true", 0, true},
      {"and the one after that", [] {}, "CI=true", 0, false},
  };
  for (const auto& step : steps) {
    step.change();
    const int expected = step.configureStatus == 0 ? 0 : 1;
    EXPECT_EQ(Run({"zemb"}, "ninja: no work to do.\n", 0, source,
                  {step.ci, "STUB_CONFIGURE_STATUS=" + std::to_string(step.configureStatus)}),
              expected)
        << step.what << "\n" << Read("err");
    const std::string calls = Read("calls");
    EXPECT_EQ(calls.find("cmake -S " + source.string() + " -B " + tree.string() + " -G Ninja") == 0, step.configures)
        << step.what << "\n" << calls;
    EXPECT_EQ(Read("err"), step.configureStatus == 0 ? "" : "\nbuild.sh: configuring " + tree.string() + " failed: see above\n")
        << step.what;
  }
}

}  // namespace
