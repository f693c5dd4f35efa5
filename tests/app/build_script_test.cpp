// scripts/build.sh, the step of run.sh and test.sh that builds, over a stand-in for cmake that notes how it
// is called and answers a build with what the case gives it: a tree that has what it is asked for is left as
// it is without a word (ninja then reports at most the check of the folders CMake globs), a build that has
// something to do says so and shows its progress, and one that fails says so and ends non-zero. A tree the
// script configured is configured again only when what a configure reads changed. A tree is built by one run
// at a time: the stand-in's build then waits at a gate the test opens (or until the test's folder is gone),
// and notes when it begins and ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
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
         "if [ -n \"$STUB_GATE\" ]; then\n"
         "  echo \"begin $$\" >>\"$STUB_LOG\"\n"
         "  while [ ! -e \"$STUB_GATE\" ] && [ -d \"${STUB_GATE%/*}\" ]; do sleep 0.05; done\n"
         "  echo \"end $$\" >>\"$STUB_LOG\"\n"
         "fi\n"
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
  // Starts build.sh of the source tree on the tree with these targets, the build answering with output and
  // status, with more settings of the environment, its standard error and output into the files
  // <name>err and <name>out, through the command put before it; its pid.
  pid_t Start(const std::vector<std::string>& targets, const std::string& output, int status,
              const fs::path& source = ZEMB_SOURCE_DIR, const std::vector<std::string>& more = {},
              const std::string& name = "", std::vector<std::string> args = {}) {
    args.insert(args.end(), {"bash", (source / "scripts" / "build.sh").string()});
    args.insert(args.end(), targets.begin(), targets.end());
    const char* path = std::getenv("PATH");
    std::vector<std::string> settings = {"PATH=" + (temp.Path() / "bin").string() + ":" + (path ? path : ""),
                                         "ZEMB_BUILD_DIR=" + tree.string(),
                                         "STUB_LOG=" + (temp.Path() / "calls").string(), "CI="};
    settings.push_back("STUB_BUILD=" + output);
    settings.push_back("STUB_STATUS=" + std::to_string(status));
    settings.insert(settings.end(), more.begin(), more.end());
    return zemb_process::Spawn(args, zemb_process::EnvironmentWith(settings), temp.Path() / (name + "err"), -1,
                               temp.Path() / (name + "out"));
  }
  // build.sh's exit status, -1 when it did not exit within the bound.
  static int ExitOf(pid_t pid) {
    int ended = -1;
    EXPECT_TRUE(pid > 0 && zemb_process::WaitForExit(pid, ended, std::chrono::seconds(120)));
    return WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  }
  // Runs build.sh as Start does, alone; its exit status.
  int Run(const std::vector<std::string>& targets, const std::string& output, int status,
          const fs::path& source = ZEMB_SOURCE_DIR, const std::vector<std::string>& more = {}) {
    fs::remove(temp.Path() / "calls");
    return ExitOf(Start(targets, output, status, source, more));
  }
  std::string Read(const std::string& name) { return test_support::ReadBytes(temp.Path() / name); }
  // How many builds began, and the stand-in's calls with its pids left out.
  std::size_t Begun() { return test_support::Occurrences(Read("calls"), "begin "); }
  std::string Calls() { return std::regex_replace(Read("calls"), std::regex("(begin|end) [0-9]+"), "$1"); }
  std::string BuildCall() {
    return "cmake --build " + tree.string() + " -j " + std::to_string(kCores) + " --target zemb\n";
  }
  std::string Waiting(const std::string& holder) {
    return "build.sh: another build runs in " + tree.string() + " (" + holder +
           "); waiting for it to finish (Ctrl+C stops waiting)\n";
  }

  test_support::TempFolder temp;
  fs::path tree = temp.Path() / "tree";
};

TEST_F(BuildScript, SaysItBuildsOnlyWhenThereIsSomethingToBuild) {
  const std::string building = "Building in " + tree.string() + " (the first build takes a while)\n";
  const std::string globs = "[0/2] Re-checking globbed directories...\n";
  const std::string compile = "[1/2] Building CXX object app/CMakeFiles/zemb.dir/main.cpp.o\n[2/2] Linking CXX executable app/zemb\n";
  const std::string failure =
      "[1/2] Building CXX object app/CMakeFiles/zemb.dir/main.cpp.o\nFAILED: app/CMakeFiles/zemb.dir/main.cpp.o \n"
      "main.cpp:3: error: expected ';'\nninja: build stopped: subcommand failed.\n";
  // Ninja fails without a step of its own when it cannot build at all, or when it is stopped.
  const std::string unbuildable = "ninja: error: loading 'build.ninja': No such file or directory\n";
  const std::string stopped =
      "[1/2] Building CXX object app/CMakeFiles/zemb.dir/main.cpp.o\nninja: build stopped: interrupted by user.\n";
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
      {"a build that ninja cannot make", true, unbuildable, 1,
       building + unbuildable + "\nbuild.sh: the build failed: see above\n"},
      {"a build that was stopped", true, globs + stopped, 1,
       building + stopped + "\nbuild.sh: the build failed: see above\n"},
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
  for (const char* folder : {"cmake", "core", "build-asan", ".git"}) fs::create_directories(source / folder);
  fs::copy(fs::path(ZEMB_SOURCE_DIR) / "scripts", source / "scripts");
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

// Two builds of one tree started close together: the second waits for the first, saying which process holds
// the tree, and builds after it; a third that waits is stopped by Ctrl+C (SIGINT to its process group) and
// builds nothing. The builds never overlap.
TEST_F(BuildScript, BuildsOfOneTreeRunOneAtATimeAndAWaitingOneSaysWhoHoldsTheTree) {
  const std::string gate = "STUB_GATE=" + (temp.Path() / "gate").string();
  const pid_t first = Start({"zemb"}, "", 0, ZEMB_SOURCE_DIR, {gate}, "first-");
  ASSERT_GT(first, 0);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Begun() == 1; })) << Read("calls");
  const std::string holder = "pid " + std::to_string(first) + ": bash " + ZEMB_SOURCE_DIR + "/scripts/build.sh zemb";

  // Without the lock the second build would begin beside the first: either shows.
  const pid_t second = Start({"zemb"}, "", 0, ZEMB_SOURCE_DIR, {gate}, "second-");
  ASSERT_GT(second, 0);
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return !Read("second-err").empty() || Begun() > 1; }));
  EXPECT_EQ(Read("second-err"), Waiting(holder));

  // The third in a session of its own, SIGINT as a terminal's Ctrl+C sends it, whatever this test's starter
  // ignores.
  const pid_t third =
      Start({"zemb"}, "", 0, ZEMB_SOURCE_DIR, {gate}, "third-", {"setsid", "env", "--default-signal=INT"});
  ASSERT_GT(third, 0);
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return !Read("third-err").empty() || Begun() > 1; }));
  EXPECT_EQ(Read("third-err"), Waiting(holder));
  kill(-third, SIGINT);
  EXPECT_NE(ExitOf(third), 0) << "stopped while it waits";

  test_support::WriteBytes(temp.Path() / "gate", "");
  EXPECT_EQ(ExitOf(first), 0) << Read("first-err");
  EXPECT_EQ(ExitOf(second), 0) << Read("second-err");
  EXPECT_EQ(Read("second-out"), tree.string() + "\n");
  EXPECT_EQ(Calls(), "cmake -S " + std::string(ZEMB_SOURCE_DIR) + " -B " + tree.string() +
                         " -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo\n" + BuildCall() + "begin\nend\n" + BuildCall() +
                         "begin\nend\n");
}

// A build whose script was killed goes on in the tree and holds it until it ends: the next build waits for
// it, naming the build's own process.
TEST_F(BuildScript, ABuildWhoseScriptWasKilledStillHoldsTheTree) {
  fs::create_directories(tree);
  test_support::WriteBytes(tree / "build.ninja", "");
  const std::string gate = "STUB_GATE=" + (temp.Path() / "gate").string();
  const pid_t first = Start({"zemb"}, "", 0, ZEMB_SOURCE_DIR, {gate}, "first-");
  ASSERT_GT(first, 0);
  std::smatch begun;
  std::string log;
  ASSERT_TRUE(zemb_process::WaitUntil([&] {
    log = Read("calls");
    return std::regex_search(log, begun, std::regex("begin ([0-9]+)"));
  })) << log;
  const std::string build = begun[1];
  kill(first, SIGKILL);
  EXPECT_EQ(ExitOf(first), -1);

  const pid_t second = Start({"zemb"}, "", 0, ZEMB_SOURCE_DIR, {gate}, "second-");
  ASSERT_GT(second, 0);
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return !Read("second-err").empty() || Begun() > 1; }));
  EXPECT_EQ(Read("second-err"), Waiting("pid " + build + ": /bin/sh " + (temp.Path() / "bin" / "cmake").string() +
                                        " " + BuildCall().substr(6, BuildCall().size() - 7)));
  test_support::WriteBytes(temp.Path() / "gate", "");
  EXPECT_EQ(ExitOf(second), 0) << Read("second-err");
  EXPECT_EQ(Calls().substr(Calls().find(BuildCall())), BuildCall() + "begin\nend\n" + BuildCall() + "begin\nend\n");
}

// run.sh --example while it builds (a build that holds until the test's folder is gone): a second start refuses
// (exit 75, in the interface's language) with the advice kill -TERM <the first start>. Followed, it ends the first start and the build it started,
// which takes a moment to stop as ninja does (it waits for its compilers): the start ends only once its build
// is gone, so the next start goes ahead and builds; the same advice ends that one, and the lock is free.
TEST_F(BuildScript, TheAdviceOfARefusalWhileTheExampleBuildsEndsTheBuildAndTheNextStartGoesAhead) {
  const fs::path clone = temp.Path() / "clone";
  fs::create_directories(clone);
  fs::copy(fs::path(ZEMB_SOURCE_DIR) / "scripts", clone / "scripts");
  test_support::WriteBytes(clone / "scripts" / "install-deps.sh", "exit 0\n");
  Stub("cmake",
       "echo \"cmake $*\" >>\"$STUB_LOG\"\n"
       "if [ \"$1\" = -S ]; then : >\"$4/build.ninja\"; exit 0; fi\n"
       "trap 'sleep 1; echo \"stopped $$\" >>\"$STUB_LOG\"; exit 1' TERM\n"
       "trap '' PIPE\n"  // the reader of its output, build.sh, is gone
       "echo \"begin $$\" >>\"$STUB_LOG\"\n"
       "while [ -d \"${STUB_LOG%/*}\" ]; do sleep 0.05; done\n");
  const char* path = std::getenv("PATH");
  const std::vector<std::string> env = zemb_process::EnvironmentWith(
      {"PATH=" + (temp.Path() / "bin").string() + ":" + (path ? path : ""), "ZEMB_BUILD_DIR=" + tree.string(),
       "STUB_LOG=" + (temp.Path() / "calls").string(), "TMPDIR=" + temp.Path().string(), "CI="});
  const auto start = [&](const std::string& name) {
    return zemb_process::Spawn({"bash", (clone / "scripts" / "run.sh").string(), "--example"}, env,
                               temp.Path() / (name + "err"), -1, temp.Path() / (name + "out"));
  };
  // A start's exit status once a stop request was sent to it.
  const auto stop = [&](pid_t pid) {
    kill(pid, SIGTERM);
    return ExitOf(pid);
  };
  const pid_t first = start("first-");
  ASSERT_GT(first, 0);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Begun() == 1; })) << Read("calls") << Read("first-err");

  const pid_t second = start("second-");
  ASSERT_GT(second, 0);
  EXPECT_EQ(ExitOf(second), 75);
  const std::string advice = "kill -TERM " + std::to_string(first);
  EXPECT_EQ(Read("second-err"), "run.sh: 示例安装正在启动（进程号 " + std::to_string(first) + "，仍在构建），文件夹 " +
                                    (tree / "example").string() +
                                    "；再启动一个会清空该文件夹，本次启动不再继续；请先停止它：在它的终端按 Ctrl+C，或 " +
                                    advice + "\n");

  EXPECT_EQ(stop(first), 128 + SIGTERM) << Read("first-err");
  EXPECT_EQ(test_support::Occurrences(Read("calls"), "stopped "), 1u) << "the start ended before its build\n"
                                                                       << Read("calls");
  const pid_t third = start("third-");
  ASSERT_GT(third, 0);
  EXPECT_TRUE(zemb_process::WaitUntil(
      [&] { return Begun() == 2 || Read("third-err").find("run.sh: ") != std::string::npos; }));
  EXPECT_EQ(Begun(), 2u) << Read("third-err");
  EXPECT_EQ(stop(third), 128 + SIGTERM) << Read("third-err");
  EXPECT_EQ(test_support::Occurrences(Read("calls"), "stopped "), 2u) << Read("calls");
  EXPECT_TRUE(zemb_process::RunToEnd({"flock", "-n", (tree / "example.lock").string(), "true"},
                                     temp.Path() / "flock-err"))
      << "the lock went with the builds";
}

// run.sh --example started while another build of its tree runs waits for that build, holding the example's
// lock. Stopped while it waits, by the stop request a refusal advises (kill -TERM), it leaves nothing behind; by a
// kill -9 of the build's script, only the wait for the tree, which ends after the other build. Neither leaves
// anything that holds the example's lock: it is free once the start has ended, and the next start is not refused
// but waits for the build in turn. The stopped starts built nothing.
TEST_F(BuildScript, AStartStoppedWhileItsBuildWaitsForAnotherLeavesTheExamplesLockFree) {
  const fs::path clone = temp.Path() / "clone";
  fs::create_directories(clone);
  fs::copy(fs::path(ZEMB_SOURCE_DIR) / "scripts", clone / "scripts");
  test_support::WriteBytes(clone / "scripts" / "install-deps.sh", "exit 0\n");
  const std::string gate = "STUB_GATE=" + (temp.Path() / "gate").string();
  const pid_t other = Start({"zemb"}, "", 0, ZEMB_SOURCE_DIR, {gate}, "other-");
  ASSERT_GT(other, 0);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Begun() == 1; })) << Read("calls") << Read("other-err");

  const char* path = std::getenv("PATH");
  const std::vector<std::string> env = zemb_process::EnvironmentWith(
      {"PATH=" + (temp.Path() / "bin").string() + ":" + (path ? path : ""), "ZEMB_BUILD_DIR=" + tree.string(),
       "STUB_LOG=" + (temp.Path() / "calls").string(), gate, "TMPDIR=" + temp.Path().string(), "CI="});
  // A start of the example that waits for the other build, as it says.
  const auto waitingStart = [&](const std::string& name) {
    const pid_t pid = zemb_process::Spawn({"bash", (clone / "scripts" / "run.sh").string(), "--example"}, env,
                                          temp.Path() / (name + "err"), -1, temp.Path() / (name + "out"));
    EXPECT_GT(pid, 0);
    const std::string waiting = "build.sh: another build runs in ";
    EXPECT_TRUE(zemb_process::WaitUntil(
        [&] { return Read(name + "err").find(waiting) != std::string::npos || zemb_process::Ended(pid); }));
    EXPECT_EQ(Read(name + "err").find(waiting), 0u) << name << Read(name + "err");
    return pid;
  };
  const auto lockFree = [&] {
    return zemb_process::RunToEnd({"flock", "-n", (tree / "example.lock").string(), "true"},
                                  temp.Path() / "flock-err");
  };
  // The waits for the tree: flock processes that have its build.lock open.
  const auto treeWaits = [&] {
    std::size_t waits = 0;
    std::error_code ec;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
      // Read as a stream, which a process that ends meanwhile leaves failed, not thrown.
      std::ifstream comm(process.path() / "comm");
      std::string name;
      if (!std::getline(comm, name) || name != "flock") continue;
      std::error_code fdError;
      for (const auto& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
        std::error_code linkError;
        if (fs::read_symlink(fd.path(), linkError) == tree / "build.lock") {
          ++waits;
          break;
        }
      }
    }
    return waits;
  };
  const struct {
    const char* name;
    int signal;
    bool toTheBuild;  // sent to the start's build script, else to the start
    int status;       // the start's exit status
    bool leavesItsWait;
  } stops[] = {
      {"term-", SIGTERM, false, 128 + SIGTERM, false},
      {"killed-build-", SIGKILL, true, 128 + SIGKILL, true},
      {"next-", SIGTERM, false, 128 + SIGTERM, false},
  };
  std::size_t left = 0;
  for (const auto& stop : stops) {
    const pid_t start = waitingStart(stop.name);
    const pid_t build = zemb_process::ChildNamed(start, "bash");
    ASSERT_GT(build, 0) << stop.name;
    // Stopped once its wait has begun, which comes after its words.
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return treeWaits() == left + 1; })) << stop.name;
    kill(stop.toTheBuild ? build : start, stop.signal);
    EXPECT_EQ(ExitOf(start), stop.status) << stop.name << "\n" << Read(std::string(stop.name) + "err");
    left += stop.leavesItsWait ? 1 : 0;
    EXPECT_EQ(treeWaits(), left) << stop.name;
    EXPECT_TRUE(lockFree()) << stop.name << ": nothing the start left holds the example's lock";
  }

  test_support::WriteBytes(temp.Path() / "gate", "");
  EXPECT_EQ(ExitOf(other), 0) << Read("other-err");
  EXPECT_EQ(Begun(), 1u) << Read("calls");
}

// The pids that a log of the compile stand-in notes after that word ("compiler 1234").
std::vector<pid_t> Noted(const std::string& log, const std::string& word) {
  std::vector<pid_t> pids;
  const std::regex noted("(^|\n)" + word + " ([0-9]+)");
  for (std::sregex_iterator at(log.begin(), log.end(), noted), end; at != end; ++at) pids.push_back(std::stoi((*at)[2]));
  return pids;
}

// Whether the process still runs the compile stand-in (a pid taken since runs another program).
bool RunsTheStandIn(pid_t pid) {
  return !zemb_process::Ended(pid) &&
         test_support::ReadBytes("/proc/" + std::to_string(pid) + "/cmdline").find("compile.sh") != std::string::npos;
}

// run.sh --example killed (kill -9) while it builds, in a clone whose folders have a space in their names, with
// real cmake and ninja building a project whose two targets stand in for compiles (a driver that waits for its
// compiler, as ccache and g++ do; the compiler works until it is stopped, and then takes until the test opens
// a gate to end). The build goes on, and the next start's refusal names the build's script with its words
// quoted, and the advice kill -TERM <it>. Run as printed, the advice reaches every compiler at once, and the
// build's script holds the folder until the last of them has ended: a start meanwhile is refused naming it
// still. Then no compiler is left, and the next start builds; a stop request to it ends its build as well.
TEST_F(BuildScript, TheAdviceAfterAStartKilledWhileItBuildsEndsTheWholeBuildAtOnce) {
  const fs::path room = temp.Path() / "Control Room";
  const fs::path clone = room / "clone", tree = room / "tree", lock = tree / "example.lock";
  const fs::path calls = room / "calls", gate = room / "gate";
  fs::create_directories(clone);
  fs::create_directories(room / "tmp");
  fs::copy(fs::path(ZEMB_SOURCE_DIR) / "scripts", clone / "scripts");
  test_support::WriteBytes(clone / "scripts" / "install-deps.sh", "exit 0\n");
  test_support::WriteBytes(clone / "CMakeLists.txt",
                           "cmake_minimum_required(VERSION 3.16)\n"
                           "project(stand_in NONE)\n"
                           "foreach(target zemb zemb_example)\n"
                           "  add_custom_target(${target} COMMAND sh \"${CMAKE_SOURCE_DIR}/compile.sh\")\n"
                           "endforeach()\n");
  test_support::WriteBytes(clone / "compile.sh",
                           "trap '' PIPE\n"  // its output's reader, ninja, may be gone
                           "if [ \"$1\" = compiler ]; then\n"
                           "  trap 'echo \"stopping $$\" >>\"$STUB_LOG\"\n"
                           "    while [ ! -e \"$STUB_GATE\" ] && [ -d \"${STUB_LOG%/*}\" ]; do sleep 0.05; done; exit 1' TERM INT\n"
                           "  echo \"compiler $$\" >>\"$STUB_LOG\"\n"
                           "  while [ -d \"${STUB_LOG%/*}\" ]; do sleep 0.05; done\n"
                           "  exit 1\n"
                           "fi\n"
                           "sh \"$0\" compiler &\n"
                           "trap 'wait; exit 1' TERM INT\n"
                           "wait\n");
  const std::vector<std::string> env =
      zemb_process::EnvironmentWith({"ZEMB_BUILD_DIR=" + tree.string(), "STUB_LOG=" + calls.string(),
                                     "STUB_GATE=" + gate.string(), "TMPDIR=" + (room / "tmp").string(), "CI="});
  const auto start = [&](const std::string& name) {
    return zemb_process::Spawn({"bash", (clone / "scripts" / "run.sh").string(), "--example"}, env,
                               temp.Path() / (name + "err"), -1, temp.Path() / (name + "out"));
  };
  const auto compilers = [&] { return Noted(test_support::ReadBytes(calls), "compiler"); };
  const auto stopping = [&] { return Noted(test_support::ReadBytes(calls), "stopping"); };
  const auto noneLeft = [&] {
    const std::vector<pid_t> pids = compilers();
    return std::none_of(pids.begin(), pids.end(), RunsTheStandIn);
  };
  const auto lockFree = [&] {
    return zemb_process::RunToEnd({"flock", "-n", lock.string(), "true"}, temp.Path() / "flock-err");
  };
  // A start that must be refused: what it says, and its exit status.
  const auto refusal = [&](const std::string& name) {
    const pid_t pid = start(name);
    EXPECT_EQ(ExitOf(pid), 75) << Read(name + "err");
    return Read(name + "err");
  };

  const pid_t first = start("first-");
  ASSERT_GT(first, 0);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return compilers().size() == 2; }))
      << Read("first-err") << test_support::ReadBytes(calls);
  const pid_t script = zemb_process::ChildNamed(first, "bash");
  ASSERT_GT(script, 0);
  kill(first, SIGKILL);
  EXPECT_EQ(ExitOf(first), -1);

  const std::string advice = "kill -TERM " + std::to_string(script);
  const std::string holder = "进程号 " + std::to_string(script) + "：bash '" +
                             (clone / "scripts" / "build.sh").string() + "' zemb zemb_example";
  ASSERT_EQ(refusal("second-"), "run.sh: 示例安装的文件夹 " + (tree / "example").string() + " 仍被先前一次启动（进程号 " +
                                    std::to_string(first) + "，已结束）留下的进程使用：" + holder +
                                    "，本次启动不再继续；请先停止它：" + advice + "\n");
  EXPECT_TRUE(zemb_process::RunToEnd({"bash", "-c", advice}, temp.Path() / "advice-err"));
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return stopping().size() == 2; }))
      << "the stop request reached the compilers\n" << test_support::ReadBytes(calls);
  // Ninja is gone once the shells it ran the compiles in are, but the build's script waits for the compilers.
  const std::string meanwhile = refusal("stopping-");
  EXPECT_NE(meanwhile.find(holder), std::string::npos) << meanwhile;

  test_support::WriteBytes(gate, "");
  EXPECT_TRUE(zemb_process::WaitUntil(lockFree)) << "the lock went with the build";
  EXPECT_TRUE(noneLeft()) << test_support::ReadBytes(calls);

  const pid_t next = start("next-");
  ASSERT_GT(next, 0);
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return compilers().size() == 4; })) << Read("next-err");
  kill(next, SIGTERM);
  EXPECT_EQ(ExitOf(next), 128 + SIGTERM) << Read("next-err");
  EXPECT_TRUE(noneLeft()) << test_support::ReadBytes(calls);
  EXPECT_TRUE(lockFree());
}

}  // namespace
