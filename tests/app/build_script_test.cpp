// scripts/build.sh, the step of run.sh and test.sh that builds, over a stand-in for cmake that notes how it
// is called and answers a build with what the case gives it: a tree that has what it is asked for is left as
// it is without a word (ninja then reports at most the check of the folders CMake globs), a build that has
// something to do says so and shows its progress, and one that fails says so and ends non-zero.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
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
    Stub("cmake",
         "echo \"cmake $*\" >>\"$STUB_LOG\"\n"
         "[ \"$1\" = --build ] || exit 0\n"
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
  // Runs build.sh on the tree with these targets, the build answering with output and status; build.sh's
  // exit status.
  int Run(const std::vector<std::string>& targets, const std::string& output, int status) {
    std::vector<std::string> args = {"bash", std::string(ZEMB_SOURCE_DIR) + "/scripts/build.sh"};
    args.insert(args.end(), targets.begin(), targets.end());
    const char* path = std::getenv("PATH");
    std::vector<std::string> settings = {"PATH=" + (temp.Path() / "bin").string() + ":" + (path ? path : ""),
                                         "ZEMB_BUILD_DIR=" + tree.string(),
                                         "STUB_LOG=" + (temp.Path() / "calls").string(), "CI="};
    settings.push_back("STUB_BUILD=" + output);
    settings.push_back("STUB_STATUS=" + std::to_string(status));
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

}  // namespace
