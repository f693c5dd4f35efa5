// scripts/install-deps.sh, the first step of run.sh and test.sh, over stand-ins for dpkg-query and apt-get
// that note how they are called: one query answers for every package (a query each cost a warm start
// seconds), and exactly the packages that are not installed, or that dpkg does not know, are installed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "virtual_display.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;

class InstallDepsScript : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.Path() / "bin");
    // Every package asked for is installed, but those in STUB_REMOVED (their configuration files left) and
    // those in STUB_UNKNOWN (dpkg has never heard of them).
    Stub("dpkg-query",
         "printf '%s\\n' \"dpkg-query $*\" >>\"$STUB_LOG\"\n"
         "status=0\n"
         "for p in \"$@\"; do\n"
         "  case \"$p\" in -*) continue ;; esac\n"
         "  case \" $STUB_UNKNOWN \" in *\" $p \"*) echo \"dpkg-query: no packages found matching $p\" >&2; status=1; continue ;; esac\n"
         "  case \" $STUB_REMOVED \" in *\" $p \"*) echo \"$p deinstall ok config-files\"; continue ;; esac\n"
         "  echo \"$p install ok installed\"\n"
         "done\n"
         "exit $status\n");
    Stub("apt-get", "echo \"apt-get $*\" >>\"$STUB_LOG\"\n");
    Stub("sudo", "exec \"$@\"\n");
  }
  void Stub(const std::string& name, const std::string& body) {
    const fs::path file = temp.Path() / "bin" / name;
    test_support::WriteBytes(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
  }
  // Runs the script with these packages removed and unknown; its exit status.
  int Run(const std::string& removed, const std::string& unknown) {
    const char* path = std::getenv("PATH");
    const std::vector<std::string> settings = {
        "PATH=" + (temp.Path() / "bin").string() + ":" + (path ? path : ""), "STUB_LOG=" + (temp.Path() / "calls").string(),
        "STUB_REMOVED=" + removed, "STUB_UNKNOWN=" + unknown};
    const pid_t pid = zemb_process::Spawn({"bash", std::string(ZEMB_SOURCE_DIR) + "/scripts/install-deps.sh"},
                                          zemb_process::EnvironmentWith(settings), temp.Path() / "err", -1,
                                          temp.Path() / "out");
    int ended = -1;
    // The script waits for the package manager when another program uses it: as long as that takes.
    EXPECT_TRUE(pid > 0 && zemb_process::WaitForExit(pid, ended, std::chrono::minutes(15)));
    return WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  }
  std::string Read(const char* name) { return test_support::ReadBytes(temp.Path() / name); }
  // The calls of the stand-in program, each without its name.
  std::vector<std::string> Calls(const std::string& program) {
    std::vector<std::string> calls;
    std::istringstream lines(Read("calls"));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(program + " ", 0) == 0) calls.push_back(line.substr(program.size() + 1));
    }
    return calls;
  }

  test_support::TempFolder temp;
};

TEST_F(InstallDepsScript, AsksOnceForEveryPackageAndInstallsOnlyThoseMissing) {
  ASSERT_EQ(Run("", ""), 0) << Read("err");
  EXPECT_EQ(Read("out") + Read("err"), "") << "nothing to say when everything is there";
  const std::vector<std::string> queries = Calls("dpkg-query");
  ASSERT_EQ(queries.size(), 1u) << Read("calls");
  for (const char* package : {"cmake", "qt6-base-dev", "qt6-translations-l10n", "valgrind", "libc6-dbg"}) {
    EXPECT_NE((queries[0] + " ").find(std::string(" ") + package + " "), std::string::npos) << package;
  }
  EXPECT_TRUE(Calls("apt-get").empty());

  // valgrind's configuration files are left, and dpkg never heard of xauth: both are installed, in the order
  // the script lists them.
  fs::remove(temp.Path() / "calls");
  ASSERT_EQ(Run("valgrind", "xauth"), 0) << Read("err");
  EXPECT_EQ(Calls("dpkg-query").size(), 1u);
  EXPECT_NE(Read("out").find("Installing: xauth valgrind\n"), std::string::npos) << Read("out");
  const std::vector<std::string> installs = Calls("apt-get");
  ASSERT_EQ(installs.size(), 2u) << Read("calls");
  EXPECT_NE(installs[0].find(" update -q"), std::string::npos) << installs[0];
  const std::string install = " install -y -q --no-install-recommends xauth valgrind";
  EXPECT_EQ(installs[1].substr(installs[1].size() - std::min(installs[1].size(), install.size())), install)
      << installs[1];
}

}  // namespace
