// .ci/run in a clone whose steps are stand-ins: the suite's (scripts/test.sh, with --sanitize the sanitizers')
// and the fuzz targets' (tests/fuzz/run.sh) each make their build tree, as the real ones do, and note which trees
// they find. A tree the run made is removed once its step has passed, so that each step finds no tree of an
// earlier one; a tree that was there before is kept; the fuzz tree of a step that failed keeps what it found.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;

// The build trees in the clone, by name.
std::set<std::string> TreesIn(const fs::path& clone) {
  std::set<std::string> trees;
  for (const auto& entry : fs::directory_iterator(clone)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("build", 0) == 0) trees.insert(name);
  }
  return trees;
}

TEST(CiRun, RemovesEachTreeItMadeOnceItsStepPassedAndKeepsTheOthers) {
  const struct {
    const char* what;
    std::set<std::string> before;  // trees there before the run
    int fuzzStatus;  // also the run's
    std::set<std::string> after;
    std::string steps;  // each step and the trees it found
  } cases[] = {
      {"a clone without trees", {}, 0, {}, "test:\ntest --sanitize:\nfuzz:\n"},
      {"a clone with a tree of the suite's and the fuzz targets'", {"build", "build-fuzz"}, 0,
       {"build", "build-fuzz"}, "test: build build-fuzz\ntest --sanitize: build build-fuzz\nfuzz: build build-fuzz\n"},
      {"a fuzz target that finds a failure", {}, 1, {"build-fuzz"}, "test:\ntest --sanitize:\nfuzz:\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder temp;
    const fs::path clone = temp.Path() / "clone", steps = temp.Path() / "steps";
    for (const char* folder : {".ci", "scripts", "tests/fuzz"}) fs::create_directories(clone / folder);
    fs::copy_file(fs::path(ZEMB_SOURCE_DIR) / ".ci" / "run", clone / ".ci" / "run");
    const std::string found = "echo \"$step:$(ls -d build* 2>/dev/null | sed 's/^/ /' | tr -d '\\n')\" >>\"$STEPS\"\n";
    test_support::WriteBytes(clone / "scripts" / "test.sh",
                             "step=\"test${1:+ $1}\" tree=build\n"
                             "[ \"${1:-}\" != --sanitize ] || tree=build-asan\n" +
                                 found + "mkdir -p \"$tree\" && : >\"$tree/built\"\n");
    test_support::WriteBytes(clone / "tests" / "fuzz" / "run.sh",
                             "step=fuzz\n" + found +
                                 "mkdir -p build-fuzz && : >build-fuzz/input\n"
                                 "exit \"$FUZZ_STATUS\"\n");
    for (const std::string& tree : c.before) {
      fs::create_directories(clone / tree);
      test_support::WriteBytes(clone / tree / "kept", "");
    }
    const pid_t run = zemb_process::Spawn(
        {"bash", (clone / ".ci" / "run").string()},
        zemb_process::EnvironmentWith({"STEPS=" + steps.string(), "FUZZ_STATUS=" + std::to_string(c.fuzzStatus)}),
        temp.Path() / "err");
    int status = -1;
    ASSERT_TRUE(run > 0 && zemb_process::WaitForExit(run, status, std::chrono::seconds(120)));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.fuzzStatus)
        << status << "\n" << test_support::ReadBytes(temp.Path() / "err");
    EXPECT_EQ(TreesIn(clone), c.after);
    for (const std::string& tree : c.before) EXPECT_TRUE(fs::exists(clone / tree / "kept")) << tree;
    EXPECT_EQ(test_support::ReadBytes(steps), c.steps);
  }
}

}  // namespace
