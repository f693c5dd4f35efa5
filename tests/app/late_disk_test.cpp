// A start at boot that comes before the disk its work folder is on, through the built zemb and the store's check
// that scripts/start.sh asks: a work folder that is a link, or below one, whose target is missing, and one at or
// below a mount point that /etc/fstab lists and that is not mounted, are refused with exit code 66 (a service
// starts them again) in one line that names the link and its target or the mount point, with nothing made there;
// a folder beside the mount point starts as any. On a display someone sees the refusal's box says that the program
// starts by itself once the disk is there, and so it does, with no OK pressed; its OK, or a stop, still ends it
// with 66.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "resdb/schema.h"
#include "road_probe_link.h"
#include "server/store_lock.h"
#include "private_mounts.h"
#include "test_support.h"
#include "virtual_display.h"
#include "x_pointer.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadBytes;

// Starts the program as zemb_process::Spawn does, in a mount namespace of its own whose /etc/fstab is fstab (in
// a user namespace of its own too where the test may not make one alone, as root there); it ends with 10 before
// the program runs when this system allows no private mounts. The pid, or -1.
pid_t SpawnWithFstab(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& fstab,
                     const fs::path& errFile) {
  // Everything the child needs is made before the fork: it only makes system calls.
  std::vector<std::string> argStore = args, envStore = env;
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = err < 0 || null < 0 ? -1 : ::fork();
  if (pid == 0) {
    if (::dup2(err, 2) < 0 || ::dup2(null, 1) < 0) ::_exit(127);
    if (!test_support::EnterPrivateMounts() || ::mount(fstab.c_str(), "/etc/fstab", nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(10);
    }
    ::execve(argv.front(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (err >= 0) ::close(err);
  if (null >= 0) ::close(null);
  return pid;
}

class LateDisk : public ::testing::Test {
 protected:
  void SetUp() override { zemb_process::MakeRunFolders(temp.Path()); }
  void TearDown() override {
    for (const pid_t pid : running) zemb_process::StopProcess(pid, 60s);
  }

  // The environment of a start on folder with nobody to see its display: no box holds its end.
  // more: further settings, each in place of the test's own (a sanitized zemb reads only the first of two).
  std::vector<std::string> UnseenStart(const fs::path& folder, const std::vector<std::string>& more = {}) const {
    std::vector<std::string> settings = {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:0", "ZEMB_WORK_DIR=" + folder.string(),
                                         "ZEMB_DATA_DIR=" + data.string(), "XDG_RUNTIME_DIR=" + runtime.string()};
    settings.insert(settings.end(), more.begin(), more.end());
    return zemb_process::EnvironmentWith(settings);
  }
  // zemb's refusal on standard error.
  static std::string Said(const std::string& line) { return "zemb: " + line + "\n"; }

  static std::string LinkRefusal(const fs::path& folder, const fs::path& link, const fs::path& target) {
    const std::string what =
        folder == link ? "工作文件夹 " + folder.string() + " 是指向 " + target.string() + " 的符号链接，而该文件夹不存在"
                       : "工作文件夹 " + folder.string() + " 位于符号链接 " + link.string() + " 之下，该链接指向的 " +
                             target.string() + " 不存在";
    return what + "，本次启动不再继续；请挂载存放它的磁盘，或删除该链接以新建工作文件夹：rm " + link.string();
  }

  test_support::TempFolder temp;
  // Without links of its own, as the refusal names the link's target.
  const fs::path root = fs::canonical(temp.Path());
  const fs::path data = root / "data";
  const fs::path runtime = root / "runtime";
  std::vector<pid_t> running;
};

TEST_F(LateDisk, AWorkFolderLinkLeadingNowhereIsRefusedAndNothingIsMade) {
  const fs::path disk = root / "disk";
  const struct {
    const char* what;
    fs::path link, target, folder;
  } cases[] = {{"the work folder a link into a folder that is not there", root / "wall", disk / "zemb" / "wall",
                root / "wall"},
               {"the work folder below a link whose target is missing", root / "srv", disk / "zemb",
                root / "srv" / "wall"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_symlink(c.target, c.link);
    for (const bool check : {false, true}) {
      SCOPED_TRACE(check ? "the store's check" : "zemb");
      const fs::path err = root / "refused-err";
      const pid_t pid = zemb_process::Spawn(check ? std::vector<std::string>{ZEMB_STORE_CHECK, c.folder.string()}
                                                  : std::vector<std::string>{ZEMB_EXE},
                                            UnseenStart(c.folder), err);
      ASSERT_GT(pid, 0);
      int status = 0;
      ASSERT_TRUE(zemb_process::AwaitEnd(pid, status)) << "no box nobody sees holds the end";
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 66) << ReadBytes(err);
      EXPECT_EQ(ReadBytes(err), Said(LinkRefusal(c.folder, c.link, c.target)));
      EXPECT_EQ(fs::read_symlink(c.link), c.target) << "the link is the same";
      EXPECT_FALSE(fs::exists(disk)) << "nothing is made through it";
    }
    fs::remove(c.link);
  }
}

// The system's fstab lists a disk at root/disk, which is not mounted: a work folder at it or below it is refused,
// one beside it whose name begins alike starts and makes its folder and store as a first start does.
TEST_F(LateDisk, AWorkFolderOnAListedMountPointThatIsNotMountedIsRefusedAndNothingIsMadeThere) {
  const fs::path disk = root / "disk", fstab = root / "fstab";
  fs::create_directory(disk);
  test_support::WriteBytes(fstab, "UUID=0b5e / ext4 errors=remount-ro 0 1\n/dev/sdz1 " + disk.string() +
                                      " ext4 defaults,nofail 0 2\n/swapfile none swap sw 0 0\n");
  for (const fs::path& folder : {disk, disk / "zemb" / "wall"}) {
    SCOPED_TRACE(folder);
    for (const bool check : {false, true}) {
      SCOPED_TRACE(check ? "the store's check" : "zemb");
      const fs::path err = root / "refused-err";
      const pid_t pid = SpawnWithFstab(check ? std::vector<std::string>{ZEMB_STORE_CHECK, folder.string()}
                                             : std::vector<std::string>{ZEMB_EXE},
                                       UnseenStart(folder), fstab, err);
      ASSERT_GT(pid, 0);
      int status = 0;
      ASSERT_TRUE(zemb_process::AwaitEnd(pid, status));
      ASSERT_TRUE(WIFEXITED(status)) << status;
      if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no private mounts here";
      EXPECT_EQ(WEXITSTATUS(status), 66) << ReadBytes(err);
      EXPECT_EQ(ReadBytes(err), Said("工作文件夹 " + folder.string() + " 位于 /etc/fstab 所列的挂载点 " + disk.string() +
                                     " 上，而它尚未挂载，本次启动不再继续；请挂载它：mount " + disk.string()));
      EXPECT_TRUE(fs::is_empty(disk)) << "nothing is made on the disk beneath the mount point";
    }
  }

  const fs::path beside = root / "diskette" / "wall", err = root / "beside-err";
  fs::remove(zemb_process::WindowMarkOf(err));
  const std::vector<std::string> env =
      UnseenStart(beside, {std::string("LD_PRELOAD=") + ZEMB_WINDOW_MARK,
                           "ZEMB_WINDOW_MARK=" + zemb_process::WindowMarkOf(err).string(),
                           zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"});
  const pid_t pid = SpawnWithFstab({ZEMB_EXE}, env, fstab, err);
  ASSERT_GT(pid, 0);
  running.push_back(pid);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return zemb_process::Ended(pid) || zemb_process::WindowShown(err); }));
  EXPECT_TRUE(zemb_process::WindowShown(err)) << ReadBytes(err);
  EXPECT_TRUE(fs::is_regular_file(beside / "Resource.db"));
}

// zemb on a display someone sees, on a work folder, or with a store, that is a link into a disk not mounted yet: its
// box says that the program starts by itself once the disk is there, and once the link's target is there it closes
// and the start goes on, on the store there. The store's check does the same (its check then passes), and its OK, as
// a stop request, ends it with 66.
TEST_F(LateDisk, OnADisplayTheRefusedStartGoesOnByItselfOnceTheDiskIsThere) {
  zemb_process::VirtualDisplay display{temp.Path()};
  ASSERT_FALSE(display.Display().empty()) << display.Log();
  road_probe::ProbeLink probe{temp.Path() / "probe"};
  std::vector<std::string> settings = display.ProgramSettings();
  const std::vector<std::string> probeSettings = road_probe::ProbeSettings(temp.Path() / "probe");
  settings.insert(settings.end(), probeSettings.begin(), probeSettings.end());
  settings.push_back("XDG_RUNTIME_DIR=" + runtime.string());
  // The box's text once it is up, with its OK's place ("<text>|x y"); empty when none came.
  const auto box = [&](const std::string& name) {
    std::string boxes;
    if (!probe.Accept(120s) ||
        !zemb_process::WaitUntil([&] { return (boxes = probe.Ask("boxes")).rfind("1; ", 0) == 0; })) {
      ADD_FAILURE() << name << ": no box came: " << boxes << "\n" << ReadBytes(root / (name + "-err"));
      return std::string();
    }
    return boxes.substr(3);
  };
  const auto text = [](const std::string& shown) { return shown.substr(0, shown.rfind('|')); };
  const std::string waits = "；磁盘就绪后程序将自动启动";

  const fs::path store = root / "disk" / "store" / "Resource.db";
  const struct {
    const char* what;
    fs::path folder;
    std::string line;
    fs::path made;  // the store the start makes or takes on the disk
    bool storeThere;  // the disk comes with its store
  } cases[] = {
      {"a work folder that is a link into the disk", root / "wall",
       LinkRefusal(root / "wall", root / "wall", root / "disk" / "zemb" / "wall"),
       root / "disk" / "zemb" / "wall" / "Resource.db", false},
      {"a store that is a link into the disk", root / "work",
       "存储 " + (root / "work" / "Resource.db").string() + " 是指向 " + store.string() +
           " 的符号链接，而该文件不存在，本次启动不再继续；请挂载存放它的磁盘，或删除该链接以在工作文件夹中新建存储：rm " +
           (root / "work" / "Resource.db").string(),
       store, true},
  };
  fs::create_symlink(root / "disk" / "zemb" / "wall", root / "wall");
  fs::create_symlink(store, root / "work" / "Resource.db");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path err = root / "zemb-err";
    const pid_t pid = zemb_process::SpawnZemb(c.folder, data, settings, err);
    ASSERT_GT(pid, 0);
    running.push_back(pid);
    const std::string shown = box("zemb");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(text(shown), c.line + waits);
    EXPECT_EQ(probe.Ask("dialogpicture disk_wait_refusal"), "saved");
    EXPECT_EQ(ReadBytes(err), Said(c.line + waits));
    EXPECT_FALSE(zemb_process::Ended(pid)) << "it waits";
    EXPECT_FALSE(zemb_process::WindowShown(err));

    fs::create_directories(c.made.parent_path());
    if (c.storeThere) {
      ASSERT_EQ(resdb::CreateResourceDatabase(c.made, "583920").outcome, resdb::SchemaCreation::kCreated);
    }
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return zemb_process::Ended(pid) || zemb_process::WindowShown(err); }));
    ASSERT_TRUE(zemb_process::WindowShown(err)) << ReadBytes(err);
    EXPECT_EQ(probe.Ask("boxes"), "0");
    EXPECT_TRUE(fs::is_regular_file(c.made)) << "the store is on the disk";
    const StoreLock other(root, c.made);
    ASSERT_TRUE(other.Refusal()) << "the program holds it";
    EXPECT_EQ(other.Refusal()->holder.pid, pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(zemb_process::AwaitEnd(pid, status));
    running.clear();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  // The store's check: its OK and a stop end it with 66; the disk's coming passes it.
  const fs::path checked = root / "checked", late = root / "disk" / "late";
  fs::create_symlink(late, checked);
  const std::string checkLine = LinkRefusal(checked, checked, late) + waits;
  XTestPointer pointer(display.Display(), display.Authority().string());
  ASSERT_TRUE(pointer.Ok()) << pointer.Problem();
  for (const char* end : {"ok", "stop", "disk"}) {
    SCOPED_TRACE(end);
    const std::string name = std::string("check-") + end;
    const pid_t check = zemb_process::Spawn({ZEMB_STORE_CHECK, checked.string()},
                                            zemb_process::EnvironmentWith(settings), root / (name + "-err"));
    ASSERT_GT(check, 0);
    const std::string checkBox = box(name);
    ASSERT_FALSE(checkBox.empty());
    EXPECT_EQ(text(checkBox), checkLine);
    if (end == std::string("ok")) {
      const std::vector<int> ok = road_probe::Numbers(checkBox.substr(checkBox.rfind('|') + 1));
      ASSERT_EQ(ok.size(), 2u) << checkBox;
      pointer.Click(ok[0], ok[1], 1);
    } else if (end == std::string("stop")) {
      ::kill(check, SIGTERM);
    } else {
      fs::create_directories(late);
    }
    int status = 0;
    ASSERT_TRUE(zemb_process::AwaitEnd(check, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (end == std::string("disk") ? 0 : 66)) << status;
    EXPECT_EQ(ReadBytes(root / (name + "-err")), Said(checkLine));
  }
  EXPECT_TRUE(fs::is_empty(late)) << "the check makes nothing";
}

}  // namespace
