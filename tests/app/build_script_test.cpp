// scripts/build.sh, the step of run.sh and test.sh that builds, over stand-ins for cmake and ninja that note
// how they are called: a tree that has what it is asked for is left as it is without a word, and only a
// build that has something to do says so and runs CMake.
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
    // Each notes its arguments; ninja's dry run answers as the case says.
    Stub("cmake", "echo \"cmake $*\" >>\"$STUB_LOG\"\n");
    Stub("ninja",
         "echo \"ninja $*\" >>\"$STUB_LOG\"\n"
         "echo \"ninja: Entering directory \\`$2'\"\n"
         "if [ -n \"$STUB_WORK\" ]; then echo '[1/2] Building CXX object app/main.cpp.o'; "
         "else echo 'ninja: no work to do.'; fi\n");
  }
  void Stub(const std::string& name, const std::string& body) {
    const fs::path file = temp.Path() / "bin" / name;
    test_support::WriteBytes(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
  }
  // Runs build.sh on the tree with these targets; its exit status.
  int Run(const std::vector<std::string>& targets, bool work) {
    std::vector<std::string> args = {"bash", std::string(ZEMB_SOURCE_DIR) + "/scripts/build.sh"};
    args.insert(args.end(), targets.begin(), targets.end());
    const char* path = std::getenv("PATH");
    std::vector<std::string> settings = {"PATH=" + (temp.Path() / "bin").string() + ":" + (path ? path : ""),
                                         "ZEMB_BUILD_DIR=" + tree.string(),
                                         "STUB_LOG=" + (temp.Path() / "calls").string(), "CI="};
    settings.push_back(std::string("STUB_WORK=") + (work ? "1" : ""));
    fs::remove(temp.Path() / "calls");
    const pid_t pid = zemb_process::Spawn(args, zemb_process::EnvironmentWith(settings), temp.Path() / "err", -1,
                                          temp.Path() / "out");
    int status = -1;
    EXPECT_TRUE(pid > 0 && zemb_process::WaitForExit(pid, status, std::chrono::seconds(60)));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const char* name) { return test_support::ReadBytes(temp.Path() / name); }

  test_support::TempFolder temp;
  fs::path tree = temp.Path() / "tree";
};

TEST_F(BuildScript, SaysItBuildsAndRunsCMakeOnlyWhenThereIsSomethingToBuild) {
  const std::string building = "Building in " + tree.string() + " (the first build takes a while)\n";
  const struct {
    const char* what;
    bool configured;  // the tree has its build.ninja
    bool work;        // ninja's dry run finds something to do
    bool builds;
  } cases[] = {
      {"a new tree", false, false, true},
      {"a tree with something to build", true, true, true},
      {"a tree that has it all", true, false, false},
  };
  for (const auto& c : cases) {
    fs::remove_all(tree);
    fs::create_directories(tree);
    if (c.configured) test_support::WriteBytes(tree / "build.ninja", "");
    ASSERT_EQ(Run({"zemb", "zemb_example"}, c.work), 0) << c.what << "\n" << Read("err");
    EXPECT_EQ(Read("out"), tree.string() + "\n") << c.what << ": the tree, for the scripts that run what it holds";
    const std::string calls = Read("calls");
    if (c.builds) {
      EXPECT_NE(Read("err").find(building), std::string::npos) << c.what << "\n" << Read("err");
      EXPECT_NE(calls.find("cmake -S"), std::string::npos) << c.what << "\n" << calls;
      EXPECT_NE(calls.find("--target zemb --target zemb_example"), std::string::npos) << c.what << "\n" << calls;
    } else {
      EXPECT_EQ(Read("err"), "") << c.what;
      EXPECT_EQ(calls, "ninja -C " + tree.string() + " -n zemb zemb_example\n") << c.what;
    }
  }
}

}  // namespace
