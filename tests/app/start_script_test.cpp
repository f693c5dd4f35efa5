// scripts/start.sh without a display, on a tree whose program is a stand-in that notes its pid (and whether it
// was told that nobody sees its display) and runs until it is stopped (or ends at once when given "exit"), in
// folders whose names have a space and a quote. Each start works in a scratch folder of its own in $TMPDIR with
// its virtual display (Xvfb) and removes both when it ends; a start that was killed (kill -9) leaves them, and
// its program running on that display. The next start clears them once that program has ended, and never what
// a running start or a program still uses. With the built zemb, a start on a store that a killed start's
// program still holds is refused until that program ends, and one whose program runs without its store never
// says it runs. run.sh refuses a held store before it installs or builds anything. On a display someone sees, the
// store's check that waits at its message box holds none of the start's locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/file_id.h"
#include "platform/lock_holder.h"
#include "server/store_lock.h"
#include "store_holding_child.h"
#include "test_support.h"
#include "timed_end.h"
#include "virtual_display.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using zemb_process::ChildNamed;
using zemb_process::Ended;

// Whether the process holds file open.
bool HoldsOpen(pid_t pid, const fs::path& file) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkError;
    if (fs::read_symlink(fd.path(), linkError) == file) return true;
  }
  return false;
}

// Virtual displays that a start left, ended when the test ends whatever it found.
struct StrayDisplays {
  std::vector<pid_t> pids;
  ~StrayDisplays() {
    for (const pid_t pid : pids) {
      if (!Ended(pid) && test_support::ReadBytes("/proc/" + std::to_string(pid) + "/comm") == "Xvfb\n") {
        kill(pid, SIGTERM);
      }
    }
  }
};

class StartScript : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tree / "app");
    fs::create_directories(scratch);
    fs::create_directories(room / "data");
    test_support::WriteBytes(tree / "app" / "zemb",
                             "#!/bin/bash\n"
                             "[ -z \"${ZEMB_HOLDS_STORE_FD:-}\" ] || echo held >&\"$ZEMB_HOLDS_STORE_FD\"\n"
                             "[ \"$1\" = exit ] && exit 0\n"
                             "echo \"program $$ unseen=${ZEMB_DISPLAY_UNSEEN:-}\" >>\"$STUB_LOG\"\n"
                             "trap 'exit 0' TERM\n"
                             "while [ -d \"${STUB_LOG%/*}\" ]; do sleep 0.05; done\n");
    fs::permissions(tree / "app" / "zemb", fs::perms::owner_all);
  }
  // Starts start.sh on the tree with those arguments (and those settings, "NAME=value"); its standard error and
  // output into <name>err and <name>out.
  pid_t Start(const std::string& name, const std::vector<std::string>& args,
              const std::vector<std::string>& settings = {}) {
    std::vector<std::string> command = {"bash", std::string(ZEMB_SOURCE_DIR) + "/scripts/start.sh", tree.string()};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<std::string> all = {"TMPDIR=" + scratch.string(), "ZEMB_DATA_DIR=" + (room / "data").string(),
                                    "STUB_LOG=" + (room / "calls").string()};
    all.insert(all.end(), settings.begin(), settings.end());
    // No display but one the settings give.
    std::vector<std::string> cleared = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR"};
    std::erase_if(cleared, [&](const std::string& name) {
      return std::any_of(settings.begin(), settings.end(),
                         [&](const std::string& setting) { return setting.rfind(name + "=", 0) == 0; });
    });
    const std::vector<std::string> env = zemb_process::EnvironmentWithout(zemb_process::EnvironmentWith(all), cleared);
    return zemb_process::Spawn(command, env, temp.Path() / (name + "err"), -1, temp.Path() / (name + "out"));
  }
  std::string Read(const std::string& name) const { return test_support::ReadBytes(temp.Path() / name); }
  // The script's exit status, -1 when it did not exit within the bound.
  static int ExitOf(pid_t pid) {
    int ended = -1;
    EXPECT_TRUE(pid > 0 && zemb_process::WaitForExit(pid, ended, std::chrono::seconds(120)));
    return WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  }
  // The pids of the stand-in programs that have started, in order.
  std::vector<pid_t> Programs() const {
    std::vector<pid_t> pids;
    const std::string log = test_support::ReadBytes(room / "calls");
    const std::regex noted("program ([0-9]+)");
    for (std::sregex_iterator at(log.begin(), log.end(), noted), end; at != end; ++at) {
      pids.push_back(std::stoi((*at)[1]));
    }
    return pids;
  }
  // The scratch folders in $TMPDIR, by name.
  std::vector<std::string> Scratch() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The scratch folder of the start with that pid; empty when there is none.
  std::string ScratchOf(pid_t pid) const {
    const std::string prefix = "zemb-run." + std::to_string(pid) + ".";
    for (const std::string& name : Scratch()) {
      if (name.rfind(prefix, 0) == 0) return name;
    }
    return "";
  }

  test_support::TempFolder temp;
  const fs::path room = temp.Path() / "Bob's Control Room";
  const fs::path tree = room / "tree";
  const fs::path scratch = room / "tmp";
};

// A folder with a store, held by a child as a program running on it would hold it, until the end.
class HeldFolder {
 public:
  explicit HeldFolder(const fs::path& folder) : holder_(Made(folder)) {}
  pid_t Pid() const { return holder_.Pid(); }
  // zemb's refusal of a start on the folder, held by this child; through a link to the store of the folder held,
  // when that is another.
  std::string Refusal(const fs::path& folder, const fs::path& held = {}) const {
    const std::string pid = std::to_string(Pid());
    const std::string link = held.empty() ? " " : "（指向存储 " + (held / "Resource.db").string() + " 的链接）";
    return "zemb: 存储 " + (folder / "Resource.db").string() + link + "已被本程序的另一个进程 test_app（进程号 " + pid +
           "）使用，本次启动不再继续；请先停止它：kill -TERM " + pid + "，或用 ZEMB_WORK_DIR 另选工作文件夹\n";
  }

 private:
  static const fs::path& Made(const fs::path& folder) {
    fs::create_directories(folder);
    test_support::WriteBytes(folder / "Resource.db", "a store");
    return folder;
  }
  test_support::StoreHoldingChild holder_;
};

// A start on the tree's own work folder (no ZEMB_WORK_DIR), and the example's start on its folder, that another
// program holds: refused by the store's check with the program's own words, before a display or the example's
// devices are started, and the store left as it is.
TEST_F(StartScript, AHeldFolderIsRefusedBeforeADisplayIsStartedTheExamplesToo) {
  fs::create_symlink(ZEMB_STORE_CHECK, tree / "app" / "zemb_store_check");
  fs::create_directories(tree / "tests" / "example");
  fs::create_symlink(ZEMB_EXAMPLE, tree / "tests" / "example" / "zemb_example");
  const struct {
    const char* what;
    fs::path folder;
    std::vector<std::string> args;
  } starts[] = {{"the tree's work folder", tree / "app", {}}, {"the example's", tree / "example", {"--example"}}};
  for (const auto& start : starts) {
    SCOPED_TRACE(start.what);
    const HeldFolder held(start.folder);
    ASSERT_GT(held.Pid(), 0);
    const auto before = platform::FileIdAt(start.folder / "Resource.db");
    EXPECT_EQ(ExitOf(Start("held-", start.args)), 75) << Read("held-err");
    EXPECT_EQ(Read("held-err"), held.Refusal(start.folder));
    EXPECT_EQ(Read("held-out"), "") << "nothing was started";
    EXPECT_EQ(Scratch(), std::vector<std::string>{}) << "no virtual display was started";
    EXPECT_EQ(Programs(), std::vector<pid_t>{});
    EXPECT_EQ(platform::FileIdAt(start.folder / "Resource.db"), before) << "the store is the same file";
    EXPECT_EQ(test_support::ReadBytes(start.folder / "Resource.db"), "a store");
    EXPECT_EQ(fs::exists(start.folder / "traffic.log"), false);
  }
}

// The example's start refused on a display someone sees: the store's check waits at its message box, and holds no
// lock of the start meanwhile, nor once the start was stopped: the example's lock is free for the next start.
TEST_F(StartScript, TheStoreChecksMessageBoxHoldsNoLockOfTheExamplesStart) {
  fs::create_symlink(ZEMB_STORE_CHECK, tree / "app" / "zemb_store_check");
  const HeldFolder held(tree / "example");
  ASSERT_GT(held.Pid(), 0);
  zemb_process::VirtualDisplay display{temp.Path()};
  ASSERT_FALSE(display.Display().empty()) << display.Log();
  const pid_t start = Start("box-", {"--example"}, display.ProgramSettings());
  ASSERT_GT(start, 0);
  pid_t check = 0;
  // Its name as the system keeps it, cut to 15 characters.
  ASSERT_TRUE(
      zemb_process::WaitUntil([&] { return (check = ChildNamed(start, "zemb_store_chec")) > 0 || Ended(start); }));
  ASSERT_GT(check, 0) << Read("box-err");
  EXPECT_FALSE(HoldsOpen(check, tree / "example.lock"));
  kill(start, SIGTERM);
  ExitOf(start);
  EXPECT_FALSE(Ended(check)) << "its box waits for a person";
  EXPECT_TRUE(
      zemb_process::RunToEnd({"flock", "-n", (tree / "example.lock").string(), "true"}, temp.Path() / "flock-err"));
  kill(check, SIGTERM);
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Ended(check); }));
}

// A start on a work folder whose store is a link into a disk that is not mounted yet: refused by the store's check
// with the program's own line, which names the missing target, and its exit code, 66 (a service restarts it),
// before a display is started; the link stays, and nothing is made at its target.
TEST_F(StartScript, AStoreLinkWhoseTargetIsMissingIsRefusedBeforeADisplayIsStarted) {
  fs::create_symlink(ZEMB_STORE_CHECK, tree / "app" / "zemb_store_check");
  const fs::path work = room / "work", target = fs::canonical(room) / "disk" / "Resource.db";
  fs::create_directories(work);
  fs::create_symlink(target, work / "Resource.db");
  EXPECT_EQ(ExitOf(Start("link-", {}, {"ZEMB_WORK_DIR=" + work.string()})), 66) << Read("link-err");
  const std::string store = (work / "Resource.db").string();
  // The folder's quote, in a shell's single quotes.
  const std::string quoted = "'" + std::regex_replace(store, std::regex("'"), "'\\''") + "'";
  EXPECT_EQ(Read("link-err"), "zemb: 存储 " + store + " 是指向 " + target.string() + " 的符号链接，而该文件不存在，本次启动不再继续；"
                              "请挂载存放它的磁盘，或删除该链接以在工作文件夹中新建存储：rm " + quoted + "\n");
  EXPECT_EQ(Read("link-out"), "") << "nothing was started";
  EXPECT_EQ(Scratch(), std::vector<std::string>{}) << "no virtual display was started";
  EXPECT_EQ(Programs(), std::vector<pid_t>{});
  EXPECT_EQ(fs::read_symlink(work / "Resource.db"), target);
  EXPECT_FALSE(fs::exists(target.parent_path()));
}

// The example's devices, asked directly on a folder another program holds, remove and make nothing: held itself,
// or through its store alone, which a program on another folder holds by its own name there (a hard link).
TEST_F(StartScript, TheExamplesDevicesLeaveAHeldFolderAlone) {
  const fs::path folder = room / "example";
  const struct {
    const char* what;
    fs::path held;  // the folder that the holder holds
  } cases[] = {{"the folder itself", folder}, {"its store, by another folder's name", room / "elsewhere"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    const HeldFolder held(c.held);
    ASSERT_GT(held.Pid(), 0);
    if (c.held != folder) {
      fs::create_directories(folder);
      fs::create_hard_link(c.held / "Resource.db", folder / "Resource.db");
    }
    test_support::WriteBytes(folder / "traffic.log", "an earlier run's");
    const auto store = platform::FileIdAt(folder / "Resource.db");
    const pid_t devices = zemb_process::Spawn({ZEMB_EXAMPLE, folder.string()}, zemb_process::EnvironmentWith({}),
                                              temp.Path() / "devices-err", -1, temp.Path() / "devices-out");
    EXPECT_EQ(ExitOf(devices), 75) << Read("devices-err");
    std::string line = held.Refusal(folder, c.held == folder ? fs::path() : c.held);
    line.replace(0, 4, "zemb_example");
    EXPECT_EQ(Read("devices-err"), line);
    EXPECT_EQ(Read("devices-out"), "");
    EXPECT_EQ(platform::FileIdAt(folder / "Resource.db"), store) << "the store is the same file";
    EXPECT_EQ(test_support::ReadBytes(folder / "Resource.db"), "a store");
    EXPECT_EQ(test_support::ReadBytes(folder / "traffic.log"), "an earlier run's");
  }
}

// run.sh on a folder whose store another program holds, in a tree whose earlier build made the store's check:
// refused with the program's own words before it installs or builds anything (a stand-in for each notes it), the
// example's start as well.
TEST_F(StartScript, RunShRefusesAHeldFolderBeforeItInstallsOrBuildsAnything) {
  fs::create_symlink(ZEMB_STORE_CHECK, tree / "app" / "zemb_store_check");
  const fs::path clone = room / "clone", bin = room / "bin", steps = room / "steps";
  fs::create_directories(clone);
  fs::create_directories(bin);
  fs::copy(fs::path(ZEMB_SOURCE_DIR) / "scripts", clone / "scripts");
  test_support::WriteBytes(clone / "scripts" / "install-deps.sh", "echo install >>\"$STUB_STEPS\"\n");
  test_support::WriteBytes(bin / "cmake",
                           "#!/bin/sh\n"
                           "echo \"cmake $*\" >>\"$STUB_STEPS\"\n"
                           "if [ \"$1\" = -S ]; then : >\"$4/build.ninja\"; fi\n");
  fs::permissions(bin / "cmake", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const fs::path work = room / "work";
  const struct {
    const char* what;
    fs::path folder;
    std::vector<std::string> args;
  } starts[] = {{"a work folder", work, {}}, {"the example's", tree / "example", {"--example"}}};
  for (const auto& start : starts) {
    SCOPED_TRACE(start.what);
    const HeldFolder held(start.folder);
    ASSERT_GT(held.Pid(), 0);
    std::vector<std::string> command = {"bash", (clone / "scripts" / "run.sh").string()};
    command.insert(command.end(), start.args.begin(), start.args.end());
    const std::vector<std::string> env = zemb_process::EnvironmentWithout(
        zemb_process::EnvironmentWith({"PATH=" + bin.string() + ":" + (path ? path : ""),
                                       "ZEMB_BUILD_DIR=" + tree.string(), "ZEMB_WORK_DIR=" + work.string(),
                                       "TMPDIR=" + scratch.string(), "STUB_STEPS=" + steps.string(), "CI="}),
        {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR"});
    const pid_t run = zemb_process::Spawn(command, env, temp.Path() / "run-err", -1, temp.Path() / "run-out");
    EXPECT_EQ(ExitOf(run), 75) << Read("run-err");
    EXPECT_EQ(Read("run-err"), held.Refusal(start.folder));
    EXPECT_EQ(Read("run-out"), "");
    EXPECT_FALSE(fs::exists(steps)) << "nothing was installed or built:\n" << test_support::ReadBytes(steps);
    EXPECT_EQ(Scratch(), std::vector<std::string>{}) << "no virtual display was started";
  }
}

// A start whose own check passed but whose program is refused (another start took the store meanwhile, or the
// store's disk went away) never says that the program runs, and its end is the program's refusal alone.
TEST_F(StartScript, AStartWhoseProgramIsRefusedNeverSaysItRuns) {
  fs::remove(tree / "app" / "zemb");
  fs::create_symlink(ZEMB_EXE, tree / "app" / "zemb");
  const fs::path work = room / "work";
  const HeldFolder held(work);
  ASSERT_GT(held.Pid(), 0);
  const fs::path linked = room / "linked", target = fs::canonical(room) / "disk" / "Resource.db";
  fs::create_directories(linked);
  fs::create_symlink(target, linked / "Resource.db");
  const std::string store = (linked / "Resource.db").string();
  const std::string quoted = "'" + std::regex_replace(store, std::regex("'"), "'\\''") + "'";
  const struct {
    const char* what;
    fs::path folder;
    int exit;
    std::string line;
  } refusals[] = {{"a store another program holds", work, 75, held.Refusal(work)},
                  {"a store link whose target is missing", linked, 66,
                   "zemb: 存储 " + store + " 是指向 " + target.string() + " 的符号链接，而该文件不存在，本次启动不再继续；"
                   "请挂载存放它的磁盘，或删除该链接以在工作文件夹中新建存储：rm " + quoted + "\n"}};
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    const std::vector<std::string> settings = {"ZEMB_WORK_DIR=" + refusal.folder.string(),
                                               zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"};
    EXPECT_EQ(ExitOf(Start("refused-", {}, settings)), refusal.exit) << Read("refused-err");
    EXPECT_EQ(Read("refused-err"), refusal.line);
    EXPECT_EQ(Read("refused-out"), "");
    EXPECT_EQ(Scratch(), std::vector<std::string>{}) << "its display is gone";
  }
}

// A program that runs without its store (it could not open it: where the store belongs is a folder; it tells why)
// holds no store: the start never says that it runs, and says only that it stopped once it has.
TEST_F(StartScript, AProgramThatRunsWithoutItsStoreIsNeverSaidToRun) {
  fs::remove(tree / "app" / "zemb");
  fs::create_symlink(ZEMB_EXE, tree / "app" / "zemb");
  const fs::path work = room / "work";
  fs::create_directories(work / "Resource.db");
  const std::vector<std::string> settings = {"ZEMB_WORK_DIR=" + work.string(),
                                             zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"};
  const pid_t start = Start("storeless-", {}, settings);
  ASSERT_GT(start, 0);
  // A test that fails before the end stops the start, which stops its program.
  struct STOPPED_AT_LAST {
    pid_t pid;
    ~STOPPED_AT_LAST() {
      if (Ended(pid)) return;
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } stoppedAtLast{start};
  // The program tells what it found of its store once it would have told the start that it holds it.
  ASSERT_TRUE(zemb_process::WaitUntil([&] {
    return Read("storeless-err").find("/Resource.db") != std::string::npos || Ended(start);
  })) << Read("storeless-err");
  const pid_t program = ChildNamed(start, "zemb");
  ASSERT_GT(program, 0) << Read("storeless-err");
  // Stopped by itself, not through the start: what it had said on the start's pipe would still be read.
  kill(program, SIGTERM);
  EXPECT_EQ(ExitOf(start), 0) << Read("storeless-err");
  EXPECT_EQ(Read("storeless-out"), "zemb has stopped.\n");
  EXPECT_EQ(Scratch(), std::vector<std::string>{}) << "its display is gone";
}

// A program that a signal ends (a kill -9, a crash) is told by the start in its own words alone: no word of the
// shell's about the job it ran the program in, nor that job's command line.
TEST_F(StartScript, AProgramEndedByASignalIsToldInTheStartsOwnWordsAlone) {
  for (const int signal : {SIGKILL, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove(room / "calls");
    const std::string name = "signal" + std::to_string(signal) + "-";
    const pid_t start = Start(name, {});
    ASSERT_GT(start, 0);
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return Programs().size() == 1 || Ended(start); })) << Read(name + "err");
    ASSERT_EQ(Programs().size(), 1u) << Read(name + "err");
    kill(Programs()[0], signal);
    EXPECT_EQ(ExitOf(start), 128 + signal) << Read(name + "err");
    EXPECT_EQ(Read(name + "err"), "zemb ended with exit code " + std::to_string(128 + signal) + ".\n");
    EXPECT_EQ(Scratch(), std::vector<std::string>{}) << "its display is gone";
  }
}

// Without a tree to start from, the script says how it is used, and starts nothing.
TEST_F(StartScript, WithoutATreeItSaysHowItIsUsed) {
  const pid_t start =
      zemb_process::Spawn({"bash", std::string(ZEMB_SOURCE_DIR) + "/scripts/start.sh"},
                          zemb_process::EnvironmentWith({"TMPDIR=" + scratch.string()}), temp.Path() / "usage-err",
                          -1, temp.Path() / "usage-out");
  EXPECT_EQ(ExitOf(start), 2) << Read("usage-err");
  EXPECT_EQ(Read("usage-err"),
            "usage: start.sh <build tree> [--example] [program arguments] (see \"The scripts\" in docs/building.md)\n");
  EXPECT_EQ(Read("usage-out"), "");
  EXPECT_EQ(Scratch(), std::vector<std::string>{});
}

// The example's start whose own check passed (this tree has no store check) but whose devices find the store
// taken: it ends as they do, with their refusal alone, and starts no program.
TEST_F(StartScript, AnExampleStartWhoseDevicesAreRefusedEndsWithTheirRefusal) {
  fs::create_directories(tree / "tests" / "example");
  fs::create_symlink(ZEMB_EXAMPLE, tree / "tests" / "example" / "zemb_example");
  const HeldFolder held(tree / "example");
  ASSERT_GT(held.Pid(), 0);
  EXPECT_EQ(ExitOf(Start("devices-", {"--example"})), 75) << Read("devices-err");
  std::string line = held.Refusal(tree / "example");
  line.replace(0, 4, "zemb_example");
  EXPECT_EQ(Read("devices-err"), line);
  EXPECT_EQ(Programs(), std::vector<pid_t>{});
  EXPECT_EQ(test_support::ReadBytes(tree / "example" / "Resource.db"), "a store");
}

TEST_F(StartScript, AStartClearsWhatAKilledStartLeftOnceItsProgramHasEnded) {
  StrayDisplays strays;
  const pid_t killed = Start("killed-", {});
  ASSERT_GT(killed, 0);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Programs().size() == 1; })) << Read("killed-err");
  const pid_t program = Programs()[0];
  EXPECT_NE(test_support::ReadBytes(room / "calls").find(" unseen=1\n"), std::string::npos)
      << "the program is told that nobody sees its display";
  const std::string left = ScratchOf(killed);
  ASSERT_FALSE(left.empty());
  const pid_t display = ChildNamed(killed, "Xvfb");
  ASSERT_GT(display, 0);
  strays.pids.push_back(display);
  // Not waited for yet: a killed start whose parent has not noted its end is gone as well.
  kill(killed, SIGKILL);

  // Its program runs on, on its display, with its scratch folder: a start (that ends at once) leaves them, and
  // clears its own.
  EXPECT_EQ(ExitOf(Start("next-", {"exit"})), 0) << Read("next-err");
  EXPECT_EQ(Scratch(), std::vector<std::string>{left});
  EXPECT_FALSE(Ended(display));
  EXPECT_FALSE(Ended(program));

  kill(program, SIGTERM);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Ended(program); }));
  // A start that runs meanwhile keeps its own.
  const pid_t running = Start("running-", {});
  ASSERT_GT(running, 0);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Programs().size() == 2; })) << Read("running-err");
  const std::string kept = ScratchOf(running);
  const pid_t keptDisplay = ChildNamed(running, "Xvfb");
  ASSERT_GT(keptDisplay, 0);

  EXPECT_EQ(ExitOf(Start("after-", {"exit"})), 0) << Read("after-err");
  EXPECT_EQ(Scratch(), std::vector<std::string>{kept}) << "the killed start's folder is gone, the running one's kept";
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Ended(display); })) << "the killed start's display ends";
  EXPECT_FALSE(Ended(keptDisplay));

  kill(running, SIGTERM);
  EXPECT_EQ(ExitOf(running), 0) << Read("running-err");
  EXPECT_EQ(Scratch(), std::vector<std::string>{});
  int status = 0;
  EXPECT_EQ(waitpid(killed, &status, 0), killed);
}

// The built zemb through the script: a start killed (kill -9) leaves it running on its display, holding its
// store; the next start refuses before it starts anything, naming that program and its stop command, and once
// the program has ended a start clears what the killed one left and goes ahead.
TEST_F(StartScript, AStoreThatAKilledStartsProgramHoldsIsRefusedUntilThatProgramEnds) {
  StrayDisplays strays;
  fs::remove(tree / "app" / "zemb");
  fs::create_symlink(ZEMB_EXE, tree / "app" / "zemb");
  fs::create_symlink(ZEMB_STORE_CHECK, tree / "app" / "zemb_store_check");
  const fs::path work = room / "work";
  // As every sanitized zemb on a display: the keyboard library's reads pass the end of a string it was given.
  const std::vector<std::string> settings = {"ZEMB_WORK_DIR=" + work.string(),
                                             zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"};
  // The zemb that holds the work folder's lock, once one does (a start's look at it holds it for a moment).
  const auto holder = [&]() -> pid_t {
    const platform::FileDescriptor folder(::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const pid_t pid = folder.get() < 0 ? 0
                                       : platform::LockHolder(folder.get(), {platform::LOCK_KIND::kFlock}, platform::kProgramsMark).pid;
    return pid != 0 && platform::ProcessName(pid) == "zemb" ? pid : 0;
  };
  const pid_t killed = Start("killed-", {}, settings);
  ASSERT_GT(killed, 0);
  pid_t program = 0;
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return (program = holder()) != 0; })) << Read("killed-err");
  const std::string left = ScratchOf(killed);
  const pid_t display = ChildNamed(killed, "Xvfb");
  ASSERT_GT(display, 0);
  strays.pids.push_back(display);
  kill(killed, SIGKILL);
  int status = 0;
  EXPECT_EQ(waitpid(killed, &status, 0), killed);

  EXPECT_EQ(ExitOf(Start("refused-", {}, settings)), 75) << Read("refused-err");
  const std::string pid = std::to_string(program);
  EXPECT_EQ(Read("refused-err"), "zemb: 存储 " + (work / "Resource.db").string() + " 已被本程序的另一个进程 zemb（进程号 " + pid +
                                     "）使用，本次启动不再继续；请先停止它：kill -TERM " + pid +
                                     "，或用 ZEMB_WORK_DIR 另选工作文件夹\n");
  EXPECT_EQ(Read("refused-out"), "") << "nothing was started";
  EXPECT_EQ(Scratch(), std::vector<std::string>{left});
  EXPECT_EQ(holder(), program);

  kill(program, SIGTERM);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Ended(program); }));
  const pid_t after = Start("after-", {}, settings);
  ASSERT_GT(after, 0);
  pid_t next = 0;
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return (next = holder()) != 0; })) << Read("after-err");
  EXPECT_NE(next, program);
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Read("after-out").find("zemb is running") != std::string::npos; }))
      << "said once the program holds its store: " << Read("after-out");
  EXPECT_EQ(Scratch(), std::vector<std::string>{ScratchOf(after)}) << "the killed start's folder is gone";
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Ended(display); })) << "the killed start's display ends";
  kill(after, SIGTERM);
  EXPECT_EQ(ExitOf(after), 0) << Read("after-err");
}

// The example's start after one that was killed and left two processes in the example's folder, neither started
// by the other: refused in one line naming each with its command, and an advice that, run as printed, stops both.
TEST_F(StartScript, AnExampleStartNamesEachProcessAKilledStartLeftAndItsAdviceStopsThemAll) {
  const fs::path lock = tree / "example.lock", pids = room / "pids";
  // The start that took the lock has ended.
  const pid_t ended = zemb_process::Spawn({"true"}, zemb_process::EnvironmentWith({}), temp.Path() / "ended-err");
  ASSERT_GT(ended, 0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  test_support::WriteBytes(lock, std::to_string(ended) + " runs\n");
  // Two processes that hold the lock, each left to the system by a shell that has ended.
  ASSERT_TRUE(zemb_process::RunToEnd({"bash", "-c",
                                      "exec 9<>\"$0\"; flock 9; for i in 1 2; do (sleep 600 & echo $! >>\"$1\"); done",
                                      lock.string(), pids.string()},
                                     temp.Path() / "holders-err"))
      << Read("holders-err");
  std::vector<pid_t> left;
  for (std::string text = test_support::ReadBytes(pids); !text.empty(); text.erase(0, text.find('\n') + 1)) {
    left.push_back(std::stoi(text));
  }
  ASSERT_EQ(left.size(), 2u);
  struct ENDED_AT_LAST {
    std::vector<pid_t>& pids;
    ~ENDED_AT_LAST() {
      for (const pid_t pid : pids) kill(pid, SIGKILL);
    }
  } endedAtLast{left};
  std::sort(left.begin(), left.end());
  const std::string first = std::to_string(left[0]), second = std::to_string(left[1]);

  EXPECT_EQ(ExitOf(Start("left-", {"--example"})), 75) << Read("left-err");
  const std::string advice = "kill -TERM " + first + " " + second;
  EXPECT_EQ(Read("left-err"), "start.sh: 示例安装的文件夹 " + (tree / "example").string() + " 仍被先前一次启动（进程号 " +
                                  std::to_string(ended) + "，已结束）留下的进程使用：进程号 " + first +
                                  "：sleep 600；进程号 " + second + "：sleep 600，本次启动不再继续；请先停止它们：" +
                                  advice + "\n");
  EXPECT_EQ(Read("left-out"), "");
  EXPECT_EQ(Scratch(), std::vector<std::string>{}) << "nothing was started";

  EXPECT_TRUE(zemb_process::RunToEnd({"bash", "-c", advice}, temp.Path() / "advice-err")) << Read("advice-err");
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Ended(left[0]) && Ended(left[1]); }));
  EXPECT_TRUE(zemb_process::WaitUntil(
      [&] { return zemb_process::RunToEnd({"flock", "-n", lock.string(), "true"}, temp.Path() / "flock-err"); }))
      << "the lock went with them";
}

// The example's traffic advice, run as printed by a shell in which tail shows what it was given: the log's path
// as one word.
TEST_F(StartScript, TheExamplesTrafficAdviceRunsAsPrintedWhateverItsPathHolds) {
  fs::create_directories(tree / "tests" / "example");
  fs::create_symlink(ZEMB_EXAMPLE, tree / "tests" / "example" / "zemb_example");
  EXPECT_EQ(ExitOf(Start("example-", {"--example", "exit"})), 0) << Read("example-err");
  const std::string output = Read("example-out");
  const std::string label = "every frame they receive, as it comes: ";
  const std::size_t at = output.find(label);
  ASSERT_NE(at, std::string::npos) << output;
  const std::string advice = output.substr(at + label.size(), output.find('\n', at) - at - label.size());
  const fs::path traffic = tree / "example" / "traffic.log";
  EXPECT_TRUE(fs::exists(traffic));
  EXPECT_TRUE(zemb_process::RunToEnd({"bash", "-c", "tail() { printf '%s\\n' \"$@\" >\"$0\"; }; " + advice,
                                      (temp.Path() / "tail-args").string()},
                                     temp.Path() / "advice-err"))
      << advice << "\n" << Read("advice-err");
  EXPECT_EQ(Read("tail-args"), "-f\n" + traffic.string() + "\n") << advice;
}

// The real program on a start that is killed (kill -9) once the program has opened its store: the program runs on
// without the start, and its stop on SIGTERM owes nothing to the start it outlived: it ends within the stop's
// bound as any does. The orphan is handed to the nearest process that reaps orphans, here the test; the time a
// machine's first process takes to reap it is not the program's.
TEST(StartScriptProgram, AProgramWhoseStartWasKilledStopsWithinTheStopsBound) {
  test_support::TempFolder temp;
  const fs::path work = temp.Path() / "work";
  for (const char* folder : {"work", "data", "tmp"}) fs::create_directories(temp.Path() / folder);
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  struct NO_LONGER_REAPING {
    ~NO_LONGER_REAPING() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } reaping;
  StrayDisplays strays;
  const std::vector<std::string> env = zemb_process::EnvironmentWithout(
      zemb_process::EnvironmentWith({"TMPDIR=" + (temp.Path() / "tmp").string(), "ZEMB_WORK_DIR=" + work.string(),
                                     "ZEMB_DATA_DIR=" + (temp.Path() / "data").string(),
                                     zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"}),
      {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"});
  const fs::path tree = fs::path(ZEMB_EXE).parent_path().parent_path();
  const pid_t start = zemb_process::Spawn({"bash", std::string(ZEMB_SOURCE_DIR) + "/scripts/start.sh", tree.string()},
                                          env, temp.Path() / "err", -1, temp.Path() / "out");
  ASSERT_GT(start, 0);
  pid_t program = 0;
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return (program = ChildNamed(start, "zemb")) > 0; }))
      << test_support::ReadBytes(temp.Path() / "err");
  strays.pids.push_back(ChildNamed(start, "Xvfb"));
  const fs::path store = work / "Resource.db";
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Ended(program) || HoldsOpen(program, store); }));
  ASSERT_FALSE(Ended(program)) << test_support::ReadBytes(temp.Path() / "err");
  kill(start, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(start, &status, 0), start);

  const timed_end::TIMED_END end = timed_end::SignalAndTimeEnd(program, SIGTERM, std::chrono::seconds(90));
  ASSERT_TRUE(end.ended) << test_support::ReadBytes(temp.Path() / "err");
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
  timed_end::ExpectWithinBound(end);
  for (const pid_t display : strays.pids) {
    if (display <= 0) continue;
    kill(display, SIGTERM);
    waitpid(display, &status, 0);
  }
}

}  // namespace
