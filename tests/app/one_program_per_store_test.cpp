// One program per store, through the built zemb: a second start on a work folder whose store a running zemb
// holds, named by any path, is refused in one line that names the holder, with an exit code of its own, while
// the first runs on and its store stays as it was; on a display someone sees, the same words come in a message
// box. The lock goes with its holder however it ends, and is not its children's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/store_lock.h"
#include "road_probe_link.h"
#include "test_support.h"
#include "virtual_display.h"
#include "x_pointer.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadBytes;

// Each file of the folder, with its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = entry.is_regular_file() ? ReadBytes(entry.path()) : "(folder)";
  }
  return files;
}

TEST(StoreLock, IsNotKeptByAProgramItsHolderStarted) {
  test_support::TempFolder temp;
  pid_t child = -1;
  {
    const StoreLock lock(temp.Path());
    ASSERT_FALSE(lock.HeldByAnother());
    // Until it has started its program, the child shares the lock's open file as a fork does: its end of this
    // pipe closes with the exec, which lets go of the lock too (the system may finish that a moment later).
    int started[2];
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    child = ::fork();
    if (child == 0) {
      ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(started[1]);
    char byte = 0;
    while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(started[0]);
    ASSERT_GT(child, 0);
  }
  pid_t holder = 0;
  EXPECT_TRUE(zemb_process::WaitUntil(
      [&] {
        const StoreLock next(temp.Path());
        holder = next.Holder();
        return !next.HeldByAnother();
      },
      30s))
      << "held by " << holder << ", the holder's child " << child;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

struct ZembEnd {
  int status = -1;  // as waitpid reports it
  std::string err;
};

class OneProgramPerStore : public ::testing::Test {
 protected:
  void SetUp() override { work = zemb_process::MakeRunFolders(temp.Path()); }
  void TearDown() override {
    for (const pid_t pid : running) zemb_process::StopProcess(pid, 60s);
  }

  // Starts zemb on the folder (on the offscreen platform) and waits until its window is up; its pid, or -1.
  pid_t StartUp(const fs::path& folder, const std::string& name) {
    const fs::path err = temp.Path() / (name + "-err");
    const pid_t pid = zemb_process::SpawnZemb(folder, data, {"XDG_RUNTIME_DIR=" + runtime.string()}, err);
    if (pid < 0) return -1;
    running.push_back(pid);
    int status = 0;
    bool ended = false;
    const bool up = zemb_process::WaitUntil([&] {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      return ended || zemb_process::WindowShown(err);
    });
    if (ended || !up) {
      ADD_FAILURE() << name << ": zemb's window did not come up\n" << ReadBytes(err);
      return -1;
    }
    return pid;
  }

  // A start on the folder that must end by itself.
  ZembEnd StartToEnd(const fs::path& folder, const std::string& name) {
    ZembEnd end;
    const fs::path err = temp.Path() / (name + "-err");
    const pid_t pid = zemb_process::SpawnZemb(folder, data, {"XDG_RUNTIME_DIR=" + runtime.string()}, err);
    if (pid < 0) return end;
    if (!zemb_process::AwaitEnd(pid, end.status)) ADD_FAILURE() << name << ": zemb did not end";
    end.err = ReadBytes(err);
    EXPECT_FALSE(zemb_process::WindowShown(err)) << name;
    return end;
  }

  static bool Runs(pid_t pid) { return !zemb_process::Ended(pid); }

  test_support::TempFolder temp;
  fs::path work;
  const fs::path data = temp.Path() / "data";
  const fs::path runtime = temp.Path() / "runtime";
  std::vector<pid_t> running;
};

TEST_F(OneProgramPerStore, ASecondStartIsRefusedByAnyPathToTheFolderAndOneAfterAKillGoesAhead) {
  // The first makes its folder, and holds it from the start.
  work = temp.Path() / "made" / "work";
  const pid_t first = StartUp(work, "first");
  ASSERT_GT(first, 0);
  fs::create_directory_symlink(work, temp.Path() / "link");
  const fs::path relative = fs::relative(work, fs::current_path());
  ASSERT_TRUE(relative.is_relative());
  const std::map<std::string, std::string> before = FolderBytes(work);
  ASSERT_EQ(before.count("Resource.db"), 1u);

  const struct {
    const char* how;
    fs::path folder;
  } paths[] = {{"the same path", work}, {"a symbolic link", temp.Path() / "link"}, {"a relative path", relative}};
  for (const auto& path : paths) {
    SCOPED_TRACE(path.how);
    const ZembEnd second = StartToEnd(path.folder, "second");
    ASSERT_TRUE(WIFEXITED(second.status)) << second.status << "\n" << second.err;
    EXPECT_EQ(WEXITSTATUS(second.status), kStoreHeldExitCode) << second.err;
    const std::string pid = std::to_string(first);
    EXPECT_EQ(second.err, "zemb: 存储 " + (path.folder / "Resource.db").string() + " 已被运行中的 zemb（进程号 " + pid +
                              "）使用，本次启动不再继续；请先停止它：kill -TERM " + pid +
                              "，或用 ZEMB_WORK_DIR 另选工作文件夹\n");
    EXPECT_TRUE(Runs(first));
  }
  EXPECT_EQ(FolderBytes(work), before) << "the refused starts wrote nothing into the work folder";

  // Another work folder beside it runs as before.
  const pid_t beside = StartUp(temp.Path() / "other", "beside");
  ASSERT_GT(beside, 0);
  zemb_process::StopProcess(beside, 60s);
  int status = 0;
  EXPECT_EQ(waitpid(beside, &status, WNOHANG), -1) << "StopProcess reaped it";

  // Killed, the first leaves nothing to clear by hand: the next start goes ahead at once.
  ::kill(first, SIGKILL);
  ASSERT_TRUE(zemb_process::AwaitEnd(first, status));
  running.clear();
  const pid_t next = StartUp(work, "next");
  ASSERT_GT(next, 0);
  ::kill(next, SIGTERM);
  ASSERT_TRUE(zemb_process::AwaitEnd(next, status));
  running.clear();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// On a virtual display the refused start shows its line in a message box and ends with its OK; told that
// nobody sees the display (scripts/start.sh's), it ends at once.
TEST_F(OneProgramPerStore, OnADisplayTheRefusalIsAMessageBoxUnlessNobodySeesIt) {
  zemb_process::VirtualDisplay display{temp.Path()};
  ASSERT_FALSE(display.Display().empty()) << display.Log();
  const pid_t first = StartUp(work, "first");
  ASSERT_GT(first, 0);
  const std::string pid = std::to_string(first);
  const std::string line = "存储 " + (work / "Resource.db").string() + " 已被运行中的 zemb（进程号 " + pid +
                           "）使用，本次启动不再继续；请先停止它：kill -TERM " + pid + "，或用 ZEMB_WORK_DIR 另选工作文件夹";

  std::vector<std::string> settings = display.ProgramSettings();
  settings.insert(settings.end(), {"XDG_RUNTIME_DIR=" + runtime.string(),
                                   "ZEMB_WORK_DIR=" + work.string(), "ZEMB_DATA_DIR=" + data.string()});
  const std::vector<std::string> probeSettings = road_probe::ProbeSettings(temp.Path() / "probe");
  std::vector<std::string> shown = settings;
  shown.insert(shown.end(), probeSettings.begin(), probeSettings.end());
  road_probe::ProbeLink probe{temp.Path() / "probe"};
  // A refused start with its box up; its box's entry "<text>|x y" ("" when none came).
  const auto startWithBox = [&](const std::string& name, pid_t& pid) {
    pid = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(shown), temp.Path() / (name + "-err"));
    std::string boxes;
    if (pid <= 0 || !probe.Accept(120s) ||
        !zemb_process::WaitUntil([&] { return (boxes = probe.Ask("boxes")).rfind("1; ", 0) == 0; })) {
      ADD_FAILURE() << name << ": no box came: " << boxes << "\n" << ReadBytes(temp.Path() / (name + "-err"));
      return std::string();
    }
    return boxes.substr(3);
  };
  pid_t second = -1;
  const std::string box = startWithBox("box", second);
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(box.substr(0, box.rfind('|')), line);
  EXPECT_EQ(probe.Ask("dialogpicture store_held_refusal"), "saved");
  EXPECT_EQ(ReadBytes(temp.Path() / "box-err"), "zemb: " + line + "\n");
  int status = 0;
  EXPECT_EQ(waitpid(second, &status, WNOHANG), 0) << "the box holds the exit until its OK";

  XTestPointer pointer(display.Display(), display.Authority().string());
  ASSERT_TRUE(pointer.Ok()) << pointer.Problem();
  const std::vector<int> ok = road_probe::Numbers(box.substr(box.rfind('|') + 1));
  ASSERT_EQ(ok.size(), 2u) << box;
  pointer.Click(ok[0], ok[1], 1);
  ASSERT_TRUE(zemb_process::AwaitEnd(second, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kStoreHeldExitCode) << status;

  // A stop request closes the box as its OK does.
  pid_t stopped = -1;
  ASSERT_FALSE(startWithBox("stopped", stopped).empty());
  ::kill(stopped, SIGTERM);
  ASSERT_TRUE(zemb_process::AwaitEnd(stopped, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kStoreHeldExitCode) << status;

  settings.insert(settings.end(),
                  {"ZEMB_DISPLAY_UNSEEN=1", zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"});
  const pid_t unseen = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(settings), temp.Path() / "unseen-err");
  ASSERT_GT(unseen, 0);
  ASSERT_TRUE(zemb_process::AwaitEnd(unseen, status)) << "no box nobody sees holds the exit";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kStoreHeldExitCode) << status;
  EXPECT_EQ(ReadBytes(temp.Path() / "unseen-err"), "zemb: " + line + "\n");
  EXPECT_TRUE(Runs(first));
}

}  // namespace
